// Bad input in every edit box of the main window, tab by tab, on a loaded patient: texts
// that are not numbers, 10,000 characters, characters Windows-1252 does not have and the
// wire's own separators, pasted in and the box left. Each gets a clear message or a clean
// refusal (the box keeps what it accepted); nothing crashes, and nothing typed elsewhere is
// lost.
#include "broker/signon/error_report.h"
#include "common/alert_box.h"
#include "figure.h"
#include "flowsheet_tab_driver.h"
#include "record_window.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QDialog>
#include <QHash>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <gtest/gtest.h>

using namespace tolvane;
using namespace tolvane::testing;

namespace {

struct BadInput {
    const char* what;
    QString text;
};

const std::vector<BadInput>& BadInputs() {
    static const std::vector<BadInput> inputs = {
        {"letters", QStringLiteral("abc")},
        {"a number with letters", QStringLiteral("12abc")},
        {"below zero", QStringLiteral("-5")},
        {"huge", QStringLiteral("1e308")},
        {"too many digits", QStringLiteral("99999999999999999999")},
        {"10,000 digits", QString(10000, u'9')},
        {"10,000 letters", QString(10000, u'x')},
        {"outside Windows-1252",
         QString::fromUtf8("\xce\xa9\xce\xbc \xf0\x9f\x98\x80 \xe4\xb8\xad")},
        {"the wire's separators", QStringLiteral("^|;~")},
        {"blanks", QStringLiteral("   ")},
    };
    return inputs;
}

// Every box a user can type into on the page, spin boxes and date pickers by their line.
QList<QWidget*> EditBoxes(QWidget& page) {
    QList<QWidget*> boxes;
    for (QWidget* w : page.findChildren<QWidget*>()) {
        if (!w->isVisible() || !w->isEnabled()) {
            continue;
        }
        if (auto* line = qobject_cast<QLineEdit*>(w); line && !line->isReadOnly()) {
            boxes << line;
        } else if (auto* plain = qobject_cast<QPlainTextEdit*>(w); plain && !plain->isReadOnly()) {
            boxes << plain;
        } else if (auto* rich = qobject_cast<QTextEdit*>(w); rich && !rich->isReadOnly()) {
            boxes << rich;
        }
    }
    return boxes;
}

QString TextOf(QWidget* box) {
    if (auto* line = qobject_cast<QLineEdit*>(box)) {
        return line->text();
    }
    if (auto* plain = qobject_cast<QPlainTextEdit*>(box)) {
        return plain->toPlainText();
    }
    return qobject_cast<QTextEdit*>(box)->toPlainText();
}

// As a user pastes: through the box's validator and length limit.
void Paste(QWidget* box, const QString& text) {
    box->setFocus();
    if (auto* line = qobject_cast<QLineEdit*>(box)) {
        line->selectAll();
        line->insert(text);
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(box)) {
        plain->selectAll();
        plain->insertPlainText(text);
    } else {
        auto* rich = qobject_cast<QTextEdit*>(box);
        rich->selectAll();
        rich->insertPlainText(text);
    }
}

QString NameOf(QWidget* box) {
    QWidget* named = box;
    while (named && named->objectName().isEmpty()) {
        named = named->parentWidget();
    }
    return named ? named->objectName() : QStringLiteral("(unnamed)");
}

// The pages of the main window, the sub-tabs of a page in its place.
QList<QPair<QTabWidget*, QWidget*>> Pages(QWidget& window) {
    QList<QPair<QTabWidget*, QWidget*>> pages;
    auto* main = window.findChild<QTabWidget*>(QStringLiteral("pcMain"));
    for (int i = 0; i < main->count(); ++i) {
        QWidget* page = main->widget(i);
        if (auto* sub = page->findChild<QTabWidget*>()) {
            for (int j = 0; j < sub->count(); ++j) {
                pages.append({sub, sub->widget(j)});
            }
        } else {
            pages.append({main, page});
        }
    }
    return pages;
}

// Buttons that complete or end the visit (the program ends with them); every other button
// of a page is pressed with the bad input in its boxes.
bool EndsTheVisit(const QString& name) {
    return name == QLatin1String("btnComp") || name == QLatin1String("btnTempSave") ||
           name == QLatin1String("btnSExit");
}

// Cancel buttons put back what was there: that is what they are for.
bool Discards(const QString& name) {
    return name.contains(QLatin1String("Can"));
}

// Closes whatever modal window a button opened (a dialog, a preview) once it is up, so that
// the sweep goes on as a user who cancels it would.
class ModalCloser {
public:
    ModalCloser() {
        m_timer.setInterval(50);
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [] {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
                dialog && !qobject_cast<QMessageBox*>(dialog)) {
                dialog->reject();
            }
        });
        m_timer.start();
    }

private:
    QTimer m_timer;
};

} // namespace

TEST(BadInput, EveryEditBoxGetsAMessageOrARefusalAndLosesNothing) {
    DemoSite site;
    AlertScript loading;
    loading.answerRest();
    RecordWindow w(site, "102");
    ASSERT_EQ(w.ended, RecordWindow::Ended::no);
    w.window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.window.get()));
    QStringList reports;
    broker::SetApplicationExceptionHandler([&](const QString& m) { reports << m; });

    int checked = 0, silentChanges = 0;
    for (const auto& [tabs, page] : Pages(*w.window)) {
        auto* main = w.window->findChild<QTabWidget*>(QStringLiteral("pcMain"));
        main->setCurrentWidget(tabs == main ? page : tabs->parentWidget());
        tabs->setCurrentWidget(page);
        QCoreApplication::processEvents();
        for (QWidget* box : EditBoxes(*page)) {
            if (!box->isVisible() || !box->isEnabled()) {
                continue; // an earlier input closed its group
            }
            const QString original = TextOf(box);
            for (const BadInput& input : BadInputs()) {
                AlertScript boxes;
                boxes.answerRest();
                const qsizetype reportsBefore = reports.size() + w.reports.size();
                Paste(box, input.text);
                const QString accepted = TextOf(box);
                QTest::keyClick(box, Qt::Key_Tab);
                QCoreApplication::processEvents();
                ++checked;
                const bool told =
                    !boxes.shown().isEmpty() || reports.size() + w.reports.size() > reportsBefore;
                const QString after = TextOf(box);
                if (!told && after != accepted) {
                    ++silentChanges;
                    ADD_FAILURE() << NameOf(box).toStdString() << " on "
                                  << page->objectName().toStdString() << ", " << input.what
                                  << ": kept \"" << after.left(40).toStdString() << "\" of \""
                                  << accepted.left(40).toStdString() << "\" without a word";
                }
                // What was there comes back, so that the page can be left again.
                {
                    AlertScript quiet;
                    quiet.answerRest();
                    Paste(box, original);
                    QTest::keyClick(box, Qt::Key_Tab);
                    QCoreApplication::processEvents();
                }
            }
        }
    }
    // Then every button of the page with the bad input in all its boxes, those that a button
    // opened on the way (the reminder, the note, the edit group) among them: a message or a
    // refusal, and the boxes keep what they hold unless the user was told.
    ModalCloser closer;
    int presses = 0;
    QHash<QWidget*, QString> originals;
    for (const auto& [tabs, page] : Pages(*w.window)) {
        auto* main = w.window->findChild<QTabWidget*>(QStringLiteral("pcMain"));
        for (const BadInput& input : BadInputs()) {
            main->setCurrentWidget(tabs == main ? page : tabs->parentWidget());
            tabs->setCurrentWidget(page);
            QCoreApplication::processEvents();
            if (page->objectName() == QLatin1String("tsFlow")) {
                FlowsheetTabDriver(*w.window).editRow(2);
            }
            for (QPushButton* button : page->findChildren<QPushButton*>()) {
                if (!button->isVisible() || !button->isEnabled() ||
                    EndsTheVisit(button->objectName()) || w.programEnds > 0) {
                    continue;
                }
                const QList<QWidget*> boxes = EditBoxes(*page);
                QList<QString> typed;
                for (QWidget* box : boxes) {
                    if (!originals.contains(box)) {
                        originals.insert(box, TextOf(box));
                    }
                    Paste(box, input.text);
                    typed << TextOf(box);
                }
                AlertScript answers;
                answers.answerRest(kIdNo);
                const qsizetype reportsBefore = reports.size() + w.reports.size();
                button->click();
                QCoreApplication::processEvents();
                ++presses;
                const bool told =
                    !answers.shown().isEmpty() || reports.size() + w.reports.size() > reportsBefore;
                for (qsizetype i = 0; i < boxes.size(); ++i) {
                    if (!told && !Discards(button->objectName()) && boxes[i]->isVisible() &&
                        TextOf(boxes[i]) != typed[i] && !TextOf(boxes[i]).isEmpty() &&
                        typed[i] != originals.value(boxes[i])) {
                        ++silentChanges;
                        ADD_FAILURE() << button->objectName().toStdString() << " on "
                                      << page->objectName().toStdString() << " changed "
                                      << NameOf(boxes[i]).toStdString() << " from " << input.what
                                      << " without a word";
                    }
                }
            }
            AlertScript quiet;
            quiet.answerRest(kIdNo);
            for (QWidget* box : EditBoxes(*page)) {
                if (originals.contains(box)) {
                    Paste(box, originals.value(box));
                    QTest::keyClick(box, Qt::Key_Tab);
                }
            }
            QCoreApplication::processEvents();
        }
    }
    ASSERT_EQ(w.programEnds, 0);
    broker::SetApplicationExceptionHandler({});
    reliability::Report("bad_input_buttons_pressed", std::to_string(presses), presses > 20);
    reliability::Report("bad_input_boxes_checked", std::to_string(checked), checked > 50);
    reliability::Report("bad_input_silent_changes", std::to_string(silentChanges),
                        silentChanges == 0);
}
