#pragma once
// The accessibility tree of a window as a screen reader walks it: each
// node's role, name, description and the states that tests check. (The
// change events that tell a reader of a new name need a platform with a
// reader's bridge: the end-to-end test over AT-SPI sees them.)

#include <QAccessible>
#include <QString>
#include <QWidget>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

struct TAccessibleRow {
    QAccessible::Role Role{};
    std::string Name;
    std::string Description;
    std::string States; // "disabled checked focused pressed selected", those set, in that order
    std::string ObjectName;
};

inline std::string statesOf(QAccessible::State S)
{
    std::string s;
    auto add = [&s](bool On, const char* Name) {
        if (!On)
            return;
        if (!s.empty())
            s += ' ';
        s += Name;
    };
    add(S.disabled, "disabled");
    add(S.checked, "checked");
    add(S.focused, "focused");
    add(S.pressed, "pressed");
    add(S.selected, "selected");
    return s;
}

inline TAccessibleRow rowOf(QAccessibleInterface* I)
{
    TAccessibleRow r;
    r.Role = I->role();
    r.Name = I->text(QAccessible::Name).toStdString();
    r.Description = I->text(QAccessible::Description).toStdString();
    r.States = statesOf(I->state());
    if (QObject* o = I->object())
        r.ObjectName = o->objectName().toStdString();
    return r;
}

// Every node below Window's, depth first, as a reader walks them (through
// the interfaces' children, not the widgets'); invisible nodes are left
// out, as readers leave them.
inline std::vector<TAccessibleRow> accessibleTree(QWidget* Window)
{
    std::vector<TAccessibleRow> rows;
    std::vector<QAccessibleInterface*> todo{QAccessible::queryAccessibleInterface(Window)};
    while (!todo.empty()) {
        QAccessibleInterface* i = todo.back();
        todo.pop_back();
        if (!i || i->state().invisible)
            continue;
        rows.push_back(rowOf(i));
        for (int c = i->childCount() - 1; c >= 0; --c)
            todo.push_back(i->child(c));
    }
    return rows;
}

// The rows of Tree with Role and Name.
inline std::vector<TAccessibleRow> rowsNamed(const std::vector<TAccessibleRow>& Tree, QAccessible::Role Role,
                                             const std::string& Name)
{
    std::vector<TAccessibleRow> found;
    std::copy_if(Tree.begin(), Tree.end(), std::back_inserter(found),
                 [&](const TAccessibleRow& r) { return r.Role == Role && r.Name == Name; });
    return found;
}

inline void PrintTo(const TAccessibleRow& r, std::ostream* os)
{
    *os << "{role " << r.Role << ", \"" << r.Name << "\", \"" << r.Description << "\", [" << r.States
        << "], " << r.ObjectName << "}";
}
