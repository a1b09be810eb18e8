/*
 * Keeps the numbered parameters of a call and, for list parameters, subscript/value pairs in
 * insertion order. A pair is found through a hash from the case-folded subscript to its position
 * in the entry list, so hash and list have to change together. A parameter record is created when
 * its slot is first read through the index operator, while At looks without creating. Records
 * point back to their owner, which lets the text for a missing subscript name its place.
 */
#include "broker/params.h"

#include <QObject>
#include <stdexcept>

namespace tolvane::broker {

namespace {

QString Folded(const QString& subscript) {
    return subscript.toCaseFolded();
}

} // namespace

TMult::Entry& TMult::Entry::operator=(const QString& value) {
    m_mult.Set(m_subscript, value);
    return *this;
}

TMult::Entry::operator QString() const {
    return m_mult.Value(m_subscript);
}

TMult::TMult(TParamRecord* owner) : m_owner(owner) {}

int TMult::indexOf(const QString& subscript) const {
    return m_index.value(Folded(subscript), -1);
}

// Gives, for example, "Broker1.Param[2].Mult[x]" and then "is undefined" on a second line; the
// part before the list's name is left out when the list does not belong to a broker's parameters.
QString TMult::undefinedText(const QString& subscript) const {
    QString text;
    if (m_owner && m_owner->Owner() && m_owner->Owner()->Broker()) {
        const QString brokerName = m_owner->Owner()->Broker()->objectName();
        text = (brokerName.isEmpty() ? QStringLiteral("TQZKBroker_instance") : brokerName) +
               ".Param[" + QString::number(m_owner->Owner()->IndexOf(m_owner)) + "].";
    }
    text += (m_name.isEmpty() ? QStringLiteral("TMult_instance") : m_name) + "[" + subscript +
            "]\r\nis undefined";
    return text;
}

QString TMult::Value(const QString& subscript) const {
    const int i = indexOf(subscript);
    if (i < 0) {
        throw std::out_of_range(undefinedText(subscript).toStdString());
    }
    return m_entries[i].second;
}

void TMult::Set(const QString& subscript, const QString& value) {
    const int i = indexOf(subscript);
    if (i >= 0) {
        // The pair keeps its position and the spelling its subscript first had.
        m_entries[i].second = value;
        return;
    }
    // Goes before the append, because the old size is the position the new pair will get.
    m_index.insert(Folded(subscript), static_cast<int>(m_entries.size()));
    m_entries.append({subscript, value});
}

QString TMult::FirstSubscript() const {
    return m_entries.isEmpty() ? QString() : m_entries.first().first;
}

QString TMult::LastSubscript() const {
    return m_entries.isEmpty() ? QString() : m_entries.last().first;
}

QString TMult::SubscriptAt(int position) const {
    return (position >= 0 && position < Count()) ? m_entries[position].first : QString();
}

// An empty subscript starts a walk, at the first pair for direction above 0 and otherwise at the
// last; an empty result ends it.
QString TMult::NextSubscript(const QString& subscript, int direction) const {
    if (subscript.isEmpty()) {
        return direction < 1 ? LastSubscript() : FirstSubscript();
    }
    const int i = indexOf(subscript);
    if (i < 0 || direction == 0) {
        return {};
    }
    return SubscriptAt(direction > 0 ? i + 1 : i - 1);
}

void TMult::Clear() {
    m_entries.clear();
    m_index.clear();
}

void TMult::Assign(const TMult& source) {
    if (&source == this) {
        return;
    }
    // Name and owner stay this list's own, so its error texts keep naming the right place.
    m_entries = source.m_entries;
    m_index = source.m_index;
}

void TMult::Assign(const QStringList& lines) {
    Clear();
    for (int i = 0; i < lines.size(); ++i) {
        Set(QString::number(i), lines[i]);
    }
}

TParamRecord::TParamRecord(TParams* owner) : Mult(this), m_owner(owner) {
    Mult.setName(QStringLiteral("Mult"));
}

TParamRecord& TParams::operator[](int index) {
    if (index < 0) {
        throw std::out_of_range("Param index " + std::to_string(index) + " is below 0");
    }
    const auto slot = static_cast<size_t>(index);
    if (slot >= m_slots.size()) {
        // Growing moves just the pointers, so references to records handed out earlier stay valid
        // until Clear or Assign.
        m_slots.resize(slot + 1);
    }
    if (!m_slots[slot]) {
        m_slots[slot] = std::make_unique<TParamRecord>(this);
    }
    return *m_slots[slot];
}

const TParamRecord* TParams::At(int index) const {
    if (index < 0 || index >= Count()) {
        return nullptr;
    }
    return m_slots[static_cast<size_t>(index)].get();
}

void TParams::Clear() {
    m_slots.clear();
}

void TParams::Assign(const TParams& source) {
    if (&source == this) {
        return;
    }
    Clear();
    // Slots without a record stay without one in the copy, which keeps the parameter numbers the
    // same.
    m_slots.resize(source.m_slots.size());
    for (size_t i = 0; i < source.m_slots.size(); ++i) {
        if (const TParamRecord* from = source.m_slots[i].get()) {
            auto to = std::make_unique<TParamRecord>(this);
            to->Value = from->Value;
            to->ParamType = from->ParamType;
            to->Mult.Assign(from->Mult);
            m_slots[i] = std::move(to);
        }
    }
}

int TParams::IndexOf(const TParamRecord* record) const {
    for (size_t i = 0; i < m_slots.size(); ++i) {
        if (m_slots[i].get() == record) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

} // namespace tolvane::broker
