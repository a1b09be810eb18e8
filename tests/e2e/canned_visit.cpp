/*
 * Records one visit of a demo patient and plays it back without the real server. Capture opens the
 * patient's window and files the visit through a recording proxy, then keeps the whole
 * conversation along with the first call of each clinic procedure. CannedVisitOf102 does this once
 * per process and shares the result. Tests can rebuild a recorded request on a broker with
 * SetUpCall, or hand the conversation to Replay, which makes a fake server's script that answers
 * requests from it.
 */
#include "canned_visit.h"

#include "broker/filing_call.h"
#include "broker/qzk_broker.h"
#include "broker/registry_store.h"
#include "broker/wire_reply.h"
#include "broker/wire_text.h"
#include "common/alert_box.h"
#include "encounter/harlo_data.h"
#include "encounter/harlo_set.h"
#include "flowsheet/exit/lab_order_call.h"
#include "flowsheet/log_call.h"
#include "flowsheet/model/history.h"
#include "record_window.h"

#include <QDateTime>
#include <set>
#include <stdexcept>

namespace tolvane::testing {

namespace {

using broker::testing::Message;

// Parameters are compared by position, with type, value and list entries all equal. Replay uses
// this to find the recorded call that was made with the same arguments.
bool SameParams(const Message& a, const Message& b) {
    if (a.params.size() != b.params.size()) {
        return false;
    }
    for (size_t i = 0; i < a.params.size(); ++i) {
        if (a.params[i].type != b.params[i].type || a.params[i].value != b.params[i].value ||
            a.params[i].mult != b.params[i].mult) {
            return false;
        }
    }
    return true;
}

// A prefix test, so TOLV1, TOLV2 and TOLVX names count as well. Sign-on and context calls, named
// ZRS and QZK, do not.
bool IsClinicProcedure(const std::string& name) {
    return name.starts_with("TOLV") || name.starts_with("QLW");
}

// The filings of the visit that are on the server, each made the way the program makes it.
void FileWhatExists(RecordWindow& w, SiteSession& novak) {
    const QString patient = w.patient.patientNumber;
    // A correction of the newest entry.
    History history = History::Load(novak.call("TOLV1 FLOWTT", {patient}), kDemoToday);
    // A patient with no entries has nothing to correct, and no log call is then recorded.
    if (history.entryCount() > 0) {
        const int newest = history.newestEntry();
        const EntryEditState state = history.beginEdit(newest);
        const HistoryRow row = history.row(newest);
        // Starts from the stored row, so the correction changes the date and adds to the memo
        // while the INR, notice and weekly dose go back as they were.
        EntryEditValues values;
        values.date = kDemoToday;
        values.inr = row.inr;
        values.notice = row.notice;
        values.weeklyDose = row.weeklyDose;
        values.memo = state.memo;
        values.memo.append(QStringLiteral("Corrected from the lab slip."));
        SendLogCall(novak.broker(),
                    BuildLogCall(state, values, w.patient, QDateTime(kDemoToday, QTime(10, 15))));
    }
    novak.call(QStringLiteral("TOLV2 REMIND"), {patient, QStringLiteral("03/20/2026"),
                                                QStringLiteral("Ask about the dental plan.")});
    const ClinicConfig& config = *w.record.config;
    // The order is skipped when the clinic has no orderable items or no INR test among them.
    if (config.orderableItems && config.orderableItems->hasInrTest()) {
        AlertScript none;
        PlaceLabOrder(novak.broker(),
                      LabOrder{patient, w.patient.userNumber, config.inPersonClinic,
                               config.orderableItems->inrTest, QStringLiteral("03/24/2026")});
    }
    // Left as constructed: the encounter is filed with the answers of an untouched form.
    THarloData answers;
    const HarloSetRequest request{patient,
                                  w.patient.userNumber,
                                  config.encounterValue,
                                  config.visitTypeSubsequentOffice,
                                  w.record.primaryIcd9,
                                  answers.EncounterString(),
                                  config.inPersonClinic,
                                  w.patient.visitString,
                                  QStringLiteral("A"),
                                  w.header->indicationText(),
                                  config.autoPrimaryIndicationCode,
                                  config.autoPrimaryIndicationText};
    novak.call(kHarloSetProcedure, HarloSetParameters(request));
    novak.call(QStringLiteral("TOLV1 UNLOCK"), {patient});
}

// Marks the calls that write or lock, as opposed to those that read. The match is on the full
// name, so a new filing has to be added here or Capture will flag it as a read.
const std::set<std::string> kFilings = {"TOLV1 LOG",      "TOLV2 REMIND", "TOLV ORDER",
                                        "TOLVX HARLOSET", "TOLV1 UNLOCK", "TOLV1 LOCK"};

CannedVisit Capture(const QString& patient) {
    DemoSite site;
    reliability::RecordingProxy proxy(site.port());
    {
        // The block ends the window and the session before proxy.calls() is read, so whatever they
        // send while closing has been sent by then. The alert script is declared first and
        // therefore outlives the window.
        AlertScript boxes;
        boxes.answerRest();
        RecordWindow w(proxy.port(), patient);
        if (w.ended != RecordWindow::Ended::no) {
            throw std::runtime_error("the demo patient did not load");
        }
        // A second connection through the same proxy, so the window's calls and the filings end up
        // in one recording.
        SiteSession novak(proxy.port());
        FileWhatExists(w, novak);
    }
    CannedVisit canned;
    canned.conversation = proxy.calls();
    std::set<std::string> seen;
    for (const reliability::RecordedCall& call : canned.conversation) {
        const std::string& name = call.request.name;
        // The name is added to seen only after the other two tests pass. If the window and the
        // filings call the same procedure, calls keeps the first request and reply, while
        // conversation keeps both.
        if (call.request.command || !IsClinicProcedure(name) || !seen.insert(name).second) {
            continue;
        }
        canned.calls.push_back({call.request, call.reply, kFilings.count(name) > 0});
    }
    return canned;
}

} // namespace

const CannedVisit& CannedVisitOf102() {
    // Captured on the first call and kept until the program ends. If Capture throws, nothing is
    // stored and the next call tries again.
    static const CannedVisit canned = Capture(QStringLiteral("102"));
    return canned;
}

// Fills in the name and parameters but sends nothing; the caller makes the call.
void SetUpCall(broker::TQZKBroker& broker, const Message& request) {
    broker.setRemoteProcedure(QString::fromStdString(request.name));
    for (size_t i = 0; i < request.params.size(); ++i) {
        const broker::WireParam& p = request.params[i];
        auto& param = broker.Param()[static_cast<int>(i)];
        if (p.type == broker::WireParamType::list) {
            param.ParamType = broker::TParamType::list;
            for (const auto& [subscript, value] : p.mult) {
                // An empty value went out as byte 1; the broker sends it so again.
                param.Mult[broker::FromWire(subscript)] =
                    value == "\x01" ? QString() : broker::FromWire(value);
            }
        } else {
            // Whatever is neither a list nor a reference is set up as a literal.
            param.ParamType = p.type == broker::WireParamType::reference
                                  ? broker::TParamType::reference
                                  : broker::TParamType::literal;
            param.Value = broker::FromWire(p.value);
        }
    }
}

void SweepTest::SetUp() {
    ASSERT_TRUE(m_registry.isValid());
    // The folders are set for the whole process, so registry values go to the test's own directory
    // until TearDown replaces the setting.
    broker::RegistryStore::setFolders(m_registry.filePath("lm"), m_registry.filePath("cu"));
}

void SweepTest::TearDown() {
    broker::RegistryStore::setFolders({}, {});
}

QStringList ReplyLines(const std::string& frame) {
    // A frame that can't be parsed gives an empty list instead of an error.
    const auto reply = broker::ParseReply(frame);
    return reply ? broker::LinesFromWire(reply->data) : QStringList();
}

// The script keeps its own copy of the conversation, so the caller's may go away. It holds no
// position in the recording: the same request gets the same reply however often and in whatever
// order it comes.
broker::testing::FakeServer::Script
Replay(const std::vector<reliability::RecordedCall>& conversation, ReplyHook hook) {
    return [conversation, hook](broker::testing::FakeConnection& c) {
        while (auto m = c.read()) {
            const reliability::RecordedCall* byName = nullptr;
            const reliability::RecordedCall* exact = nullptr;
            for (const reliability::RecordedCall& r : conversation) {
                if (r.request.name != m->name) {
                    continue;
                }
                byName = byName ? byName : &r;
                if (!exact && SameParams(r.request, *m)) {
                    exact = &r;
                }
            }
            // With A(1) answered x and A(2) answered y on record, A(2) gets y, A(3) falls back to
            // the first A and gets x, and an unrecorded B gets an empty frame.
            const reliability::RecordedCall* answer = exact ? exact : byName;
            const std::string reply = answer ? answer->reply : broker::testing::Frame("");
            // A hook that returns true has dealt with the request itself, so the recorded reply is
            // not sent. This holds for #BYE# too: the script then reads on until the connection
            // gives no more messages.
            if (hook && hook(c, *m, reply)) {
                continue;
            }
            c.send(reply);
            // The goodbye is answered before the script ends, since the client waits for that
            // reply.
            if (m->name == "#BYE#") {
                return;
            }
        }
    };
}

} // namespace tolvane::testing
