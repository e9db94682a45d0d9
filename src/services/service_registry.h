#pragma once

#include <QObject>

namespace tagbench {

// Owns every application-wide service; each is created on first use and lives until the end.
class ServiceRegistry : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
};

}  // namespace tagbench
