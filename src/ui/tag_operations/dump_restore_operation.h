#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "services/tag_operations/memory/hf_tag_memory.h"
#include "ui/tag_operations/tag_operation_display.h"

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;

namespace tagbench::ui {

class ResultView;

// "Dump / Restore" for HF tags with block memory: the memory written to a raw image (and, when
// asked, a JSON dump beside it), an image written back (trailers and configuration pages only
// when ticked, with a second question for what cannot be undone), and an image compared with
// the tag block by block. Files are chosen in file dialogs; long runs show their progress.
class DumpRestoreOperation : public TagOperationDisplay {
    Q_OBJECT
public:
    using Memory = services::HfTagMemory;
    struct Operations {
        std::function<QCoro::Task<std::optional<services::HfDump>>(services::MfcKeyDictionary keys,
                                                                   Memory::Progress progress)>
            dump;
        std::function<QCoro::Task<std::optional<Memory::RestoreReport>>(
            QByteArray image, Memory::RestoreOptions options)>
            restore;
        std::function<QCoro::Task<std::optional<Memory::Comparison>>(
            QByteArray image, services::MfcKeyDictionary keys, Memory::Progress progress)>
            compare;
    };

    explicit DumpRestoreOperation(Operations operations, QWidget* parent = nullptr);

    QString tab() const override { return QStringLiteral("Dump / Restore"); }

    QPushButton* keysButton() const { return m_keysButton; }
    QLabel* keysFile() const { return m_keysFile; }
    QCheckBox* jsonBox() const { return m_json; }
    QPushButton* dumpButton() const { return m_dump; }
    QCheckBox* trailersBox() const { return m_trailers; }
    QPushButton* restoreButton() const { return m_restore; }
    QPushButton* compareButton() const { return m_compare; }
    QProgressBar* progress() const { return m_progress; }
    ResultView* result() const { return m_result; }

private:
    QCoro::Task<void> chooseKeys();
    QCoro::Task<void> dump();
    QCoro::Task<void> restore();
    QCoro::Task<void> compare();
    QCoro::Task<std::optional<QString>> choose(QString title, bool save);
    // A dump the operator picks, read with the key dictionary; nothing when either is refused.
    struct PickedImage {
        QString path;
        QByteArray bytes;
        services::MfcKeyDictionary keys;
    };
    QCoro::Task<std::optional<PickedImage>> pickImage(QString title);
    // The dictionary with the chosen key file, or nothing (the reason shown) when it is unusable.
    std::optional<services::MfcKeyDictionary> keys();
    std::optional<QByteArray> image(const QString& path);
    Memory::Progress progressShown();
    void setBusy(bool busy);

    Operations m_operations;
    QString m_keysPath;
    QPushButton* m_keysButton;
    QLabel* m_keysFile;
    QCheckBox* m_json;
    QPushButton* m_dump;
    QCheckBox* m_trailers;
    QPushButton* m_restore;
    QPushButton* m_compare;
    QProgressBar* m_progress;
    ResultView* m_result;
};

}  // namespace tagbench::ui
