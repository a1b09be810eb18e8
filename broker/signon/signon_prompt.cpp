/*
 * Normalises the line breaks of a message and shows it in a box that blocks the whole application
 * until it is answered.
 */
#include "broker/signon/signon_prompt.h"

#include "broker/hourglass.h"

#include <QGuiApplication>

namespace tolvane::broker {

QString DisplayLines(const QString& text) {
    QString out = text;
    out.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    // The CR LF pairs must be gone by now. Otherwise each pair would turn into two breaks and show
    // as an empty line.
    out.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    while (out.endsWith(QLatin1Char('\n'))) {
        out.chop(1);
    }
    return out;
}

QMessageBox::StandardButton SignonMessage(QWidget* parent, QMessageBox::Icon icon,
                                          const QString& text, QMessageBox::StandardButtons buttons,
                                          QMessageBox::StandardButton defaultButton) {
    // Held until the function returns, so it spans the whole time the box is open.
    const MessageCursor normal;
    QMessageBox box(icon, QGuiApplication::applicationDisplayName(), DisplayLines(text), buttons,
                    parent);
    box.setObjectName("signonMessage");
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    box.setWindowModality(Qt::ApplicationModal);
    if (defaultButton != QMessageBox::NoButton) {
        box.setDefaultButton(defaultButton);
    }
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

} // namespace tolvane::broker
