// A run-time package for the module manager's tests: when loaded it leaves one object of its
// own class with the application, as a package's screens and data modules do.
#include <QCoreApplication>
#include <QObject>
#include <QtPlugin>

class TTestPackageObject : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
};

class TTestPackage : public QObject
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "ClientApp.Package")
public:
    TTestPackage()
    {
        auto *object = new TTestPackageObject(QCoreApplication::instance());
        object->setObjectName(QStringLiteral("TestPackageObject"));
    }
};

#include "TestPackage.moc"
