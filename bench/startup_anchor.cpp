// The start-up benchmark's fair anchor: a Qt Widgets + Network program that does what any
// client of the service must do before its first screen, the same three requests to the same
// server (log in, read the rights, read the company layout), and then shows a window of the
// main window's size and reports its first paint (as the benchmark's other children do).
// Usage: startup_anchor http://HOST:PORT USER PASSWORD

#include <QApplication>
#include <QByteArray>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <functional>

namespace {

class TAnchorWindow : public QWidget
{
protected:
    void paintEvent(QPaintEvent *) override
    {
        QMetaObject::invokeMethod(qApp, [] {
            std::fputs("painted\n", stdout);
            std::fflush(stdout);
            std::_Exit(0);
        }, Qt::QueuedConnection);
    }
};

} // namespace

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    if (argc < 4) {
        std::fputs("usage: startup_anchor http://HOST:PORT USER PASSWORD\n", stderr);
        return 2;
    }
    const QString root = QString::fromLocal8Bit(argv[1]) + QStringLiteral("/restapi/V1");
    const QByteArray authorization = "Basic " + (QByteArray(argv[2]) + ':' + QByteArray(argv[3])).toBase64();

    QNetworkAccessManager network;
    TAnchorWindow window;
    window.resize(1008, 729);

    const auto request = [&](const QString &APath) {
        QNetworkRequest result(QUrl(root + APath + QStringLiteral("?language=1033")));
        result.setRawHeader("Authorization", authorization);
        result.setRawHeader("Accept-Encoding", "gzip, deflate");
        result.setRawHeader("User-Agent", "Tervane Rest Client");
        return result;
    };
    // One after the other, as a login must be answered before anything else is asked.
    const auto answered = [](QNetworkReply *AReply, std::function<void()> ANext) {
        QObject::connect(AReply, &QNetworkReply::finished, AReply, [AReply, ANext = std::move(ANext)] {
            const int status = AReply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            const QByteArray body = AReply->readAll();
            AReply->deleteLater();
            if (status != 200 || body.isEmpty()) {
                std::fprintf(stderr, "startup_anchor: %s answered %d\n", qPrintable(AReply->url().path()), status);
                std::_Exit(1);
            }
            ANext();
        });
    };
    QNetworkRequest login = request(QStringLiteral("/login"));
    login.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    answered(network.post(login, QByteArrayLiteral("{\"ClassName\":\"TKRDLoginRequest\",\"ClientType\":0}")), [&] {
        answered(network.get(request(QStringLiteral("/group"))), [&] {
            answered(network.get(request(QStringLiteral("/company/editform"))), [&] { window.show(); });
        });
    });
    return application.exec();
}
