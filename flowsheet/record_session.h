#pragma once

#include "flowsheet/model/patient_context.h"
#include "flowsheet/model/patient_record.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>

namespace tolvane {

// One remote procedure with literal parameters; the answer lines come back. Failures of the
// server link are thrown as they come (EBrokerError).
using RemoteCall =
    std::function<QStringList(const QString& procedure, const QStringList& literals)>;

// What the header and the Demographics tab work on: the run's patient, the record the main
// window holds, the way to the server and today's date.
struct RecordSession {
    PatientContext* patient = nullptr;
    PatientRecord* record = nullptr;
    RemoteCall call;
    std::function<QDate()> today;
    // The same as call, for a filing: a link that is down before or breaks during the call
    // raises "The connection to the server was lost; nothing was filed" instead of answering
    // nothing. Where none is given, call serves.
    RemoteCall file;

    QStringList fileRemote(const QString& procedure, const QStringList& literals) const {
        return file ? file(procedure, literals) : call(procedure, literals);
    }
};

} // namespace tolvane
