#include "app/file_list.h"

#include <QKeyEvent>

namespace grivo {

FileList::FileList(QWidget* parent) : QListWidget(parent) {
    // A click on an item, the current one included.
    connect(this, &QListWidget::itemClicked, this, &FileList::fileChosen);
}

void FileList::keyPressEvent(QKeyEvent* e) {
    const QListWidgetItem* before = currentItem();
    QListWidget::keyPressEvent(e);
    if (currentItem() != nullptr && currentItem() != before) emit fileChosen();
}

} // namespace grivo
