#pragma once

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

class QObject;

namespace tolvane::broker {

// In the order the wire numbers them.
enum class TParamType { literal, reference, list, global, empty, stream, undefined };

class TParamRecord;
class TParams;

// Subscript/value pairs of a list parameter, kept in insertion order; subscripts compare without
// regard to letter case.
class TMult {
public:
    // Mult[subscript] = value replaces in place or appends; reading a missing subscript throws.
    class Entry {
    public:
        Entry& operator=(const QString& value);
        operator QString() const;

    private:
        friend class TMult;
        Entry(TMult& mult, QString subscript) : m_mult(mult), m_subscript(std::move(subscript)) {}
        TMult& m_mult;
        QString m_subscript;
    };

    explicit TMult(TParamRecord* owner = nullptr);
    TMult(const TMult&) = delete;
    TMult& operator=(const TMult&) = delete;

    QString Name() const { return m_name; }
    void setName(const QString& name) { m_name = name; }

    Entry operator[](const QString& subscript) { return Entry(*this, subscript); }
    // The value of subscript; throws std::out_of_range naming it "... is undefined" when missing.
    QString operator[](const QString& subscript) const { return Value(subscript); }
    QString Value(const QString& subscript) const;
    void Set(const QString& subscript, const QString& value);
    bool Contains(const QString& subscript) const { return indexOf(subscript) >= 0; }

    int Count() const { return static_cast<int>(m_entries.size()); }
    QString FirstSubscript() const;
    QString LastSubscript() const;
    QString SubscriptAt(int position) const;
    // The neighbour of subscript in order: after it for direction above 0, before it below 0.
    QString NextSubscript(const QString& subscript, int direction) const;

    void Clear();
    void Assign(const TMult& source);
    // Line i becomes subscript i in decimal, counting from 0.
    void Assign(const QStringList& lines);

    const QList<QPair<QString, QString>>& Entries() const { return m_entries; }
    // For the wire, which sends an empty value as byte 1 and keeps that change here.
    void setValueAt(int position, const QString& value) { m_entries[position].second = value; }

private:
    int indexOf(const QString& subscript) const;
    QString undefinedText(const QString& subscript) const;

    TParamRecord* m_owner;
    QString m_name;
    QList<QPair<QString, QString>> m_entries;
    QHash<QString, int> m_index; // case-folded subscript -> position
};

// One parameter of a call.
class TParamRecord {
public:
    explicit TParamRecord(TParams* owner = nullptr);
    TParamRecord(const TParamRecord&) = delete;
    TParamRecord& operator=(const TParamRecord&) = delete;

    QString Value;
    TParamType ParamType = TParamType::undefined;
    TMult Mult;

    TParams* Owner() const { return m_owner; }

private:
    TParams* m_owner;
};

// The parameters of the next call, from index 0. Reading a slot past the end extends the list;
// slots in between stay without a record and send nothing.
class TParams {
public:
    // broker names the owner in the "is undefined" texts of the lists' subscripts.
    explicit TParams(const QObject* broker = nullptr) : m_broker(broker) {}
    TParams(const TParams&) = delete;
    TParams& operator=(const TParams&) = delete;

    TParamRecord& operator[](int index);
    int Count() const { return static_cast<int>(m_slots.size()); }
    // The record of a slot, or nullptr for a slot that was never read.
    const TParamRecord* At(int index) const;
    void Clear();
    void Assign(const TParams& source);

    const QObject* Broker() const { return m_broker; }
    int IndexOf(const TParamRecord* record) const;

private:
    const QObject* m_broker;
    std::vector<std::unique_ptr<TParamRecord>> m_slots;
};

} // namespace tolvane::broker
