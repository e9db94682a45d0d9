#pragma once

#include <QByteArray>
#include <QString>
#include <exception>

namespace tagbench {

// A missing or unusable argument, named after the argument ("value", "membank").
class ArgumentError : public std::exception {
public:
    ArgumentError(QString argumentName, QString message);
    const QString& argumentName() const { return m_argumentName; }
    const QString& message() const { return m_message; }
    // "Invalid argument (value): Must not be null"
    QString toString() const;
    const char* what() const noexcept override { return m_what.constData(); }

private:
    QString m_argumentName;
    QString m_message;
    QByteArray m_what;
};

}  // namespace tagbench
