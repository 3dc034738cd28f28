#pragma once

#include <QObject>
#include <QStringList>

// One on-screen log list of the main window; the desktop view observes it.
class TLog_List : public QObject {
    Q_OBJECT
public:
    explicit TLog_List(QObject* parent = nullptr) : QObject(parent) {}

    const QStringList& Items() const { return items_; }
    int Count() const { return static_cast<int>(items_.size()); }
    int ItemIndex() const { return item_index_; }

    void Add(const QString& line);
    void Delete_First();
    void Set_Item_Index(int index);
    void Clear();

signals:
    void Changed();

private:
    QStringList items_;
    int item_index_ = -1;
};
