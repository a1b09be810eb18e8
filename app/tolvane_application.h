#pragma once

#include <QApplication>
#include <QString>
#include <functional>

namespace tolvane {

// The caption of the general error report.
inline const QString kErrorReportCaption = QStringLiteral("Error Encountered");

// The program's application object: no exception ever crosses the event loop; whatever a
// handler lets through is caught here and shown in the general error report. The font
// configuration is read on the side while QApplication starts, and is ready when the
// constructor ends.
class TolvaneApplication : public QApplication {
    Q_OBJECT
public:
    using ErrorReport = std::function<void(const QString& message)>;

    TolvaneApplication(int& argc, char** argv);

    // Where caught exceptions go. By default: the broker's exception handler once a sign-on has
    // installed it ("Error Encountered" window), before that an "Error Encountered" box.
    void setErrorReport(ErrorReport report) { m_report = std::move(report); }
    void reportError(const QString& message) const;

    bool notify(QObject* receiver, QEvent* event) override;

private:
    ErrorReport m_report;
};

} // namespace tolvane
