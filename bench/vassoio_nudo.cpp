// The least a Qt tray program does: an application, an icon in the tray with
// a context menu, and a 2-second timer that does nothing. bench/avvio.sh
// measures the tray application's start against this one's.
#include <QApplication>
#include <QMenu>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <QTimer>

int main(int argc, char** argv) {
    QApplication applicazione(argc, argv);
    QPixmap immagine(22, 22);
    immagine.fill(Qt::darkCyan);
    QMenu menu;
    menu.addAction(QStringLiteral("Apri"));
    menu.addAction(QStringLiteral("Esci"), &applicazione, &QApplication::quit);
    QSystemTrayIcon icona{QIcon(immagine)};
    icona.setContextMenu(&menu);
    icona.show();
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [] {});
    timer.start(2000);
    return applicazione.exec();
}
