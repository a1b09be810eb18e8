#pragma once

#include <QString>
#include <QWidget>
#include <gtest/gtest.h>
#include <stdexcept>

class QTableWidget;

namespace tolvane::testing {

// Works the Flowsheet tab inside whatever holds it (the tab alone or the main window) as the
// user does: controls by their names, cells by grid row (the header row is row 0), clicks.
class FlowsheetTabDriver {
public:
    explicit FlowsheetTabDriver(QWidget& root) : m_root(root) {}

    template <class T> T& child(const char* name) const {
        T* found = m_root.findChild<T*>(QString::fromLatin1(name));
        if (found == nullptr) {
            ADD_FAILURE() << "no " << name;
            throw std::runtime_error(name);
        }
        return *found;
    }

    QTableWidget& grid() const;
    QString cell(int row, int column) const;
    // A mouse click on the cell, scrolled into view first.
    void click(int row, int column) const;
    // "&Edit", answering its "Select Row" message.
    void enterEditMode() const;
    // Edit mode on and the row loaded into the edit group.
    void editRow(int row) const;
    QString memo(const char* name) const;

private:
    QWidget& m_root;
};

} // namespace tolvane::testing
