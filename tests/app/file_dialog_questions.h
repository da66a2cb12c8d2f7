#pragma once
// Qt's own questions of its file dialog (its QMessageBox, not the program's boxes), such as
// "already exists… replace it?": recorded while the object lives and answered with answer.

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QObject>
#include <QTimer>
#include <string>
#include <vector>

namespace orv_apptest {

class FileDialogQuestions {
public:
    explicit FileDialogQuestions(QMessageBox::StandardButton answerWith = QMessageBox::No) : answer(answerWith) {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr || !box->isVisible()) return;
            texts.push_back(box->text().toStdString());
            if (QAbstractButton* button = box->button(answer)) button->click();
            else box->reject();
        });
        m_timer.start();
    }
    QMessageBox::StandardButton answer;
    std::vector<std::string> texts;

private:
    QTimer m_timer;
};

}  // namespace orv_apptest
