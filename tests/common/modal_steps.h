// Drives modal dialogs in widget tests: each step runs against the next modal dialog once
// it is open (matched by its object name, the dialog's template id), from a timer that
// keeps ticking inside the dialog's own event loop. A step ends its dialog by clicking a
// button as the user would.
#pragma once
#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace orv_test {

struct ModalStep {
    std::string dialog;                     // object name of the dialog; empty: any modal dialog
    std::function<void(QWidget*)> run;
};

class ModalSteps {
public:
    explicit ModalSteps(std::vector<ModalStep> steps) : m_steps(std::move(steps)) {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (modal == nullptr || !modal->isVisible() || m_next >= m_steps.size() || modal == m_last) return;
            const ModalStep& step = m_steps[m_next];
            if (!step.dialog.empty() && modal->objectName().toStdString() != step.dialog) return;
            ++m_next;
            m_last = modal;
            step.run(modal);
        });
        m_timer.start();
    }
    // Steps that have run.
    size_t Done() const { return m_next; }

private:
    std::vector<ModalStep> m_steps;
    size_t m_next = 0;
    // A dialog is stepped once, even while it is closing; a dialog opened again later is a
    // new widget, stepped again, also when it happens to take the old one's address.
    QPointer<QWidget> m_last;
    QTimer m_timer;
};

// One step on the next modal dialog.
inline std::unique_ptr<ModalSteps> OnNextModal(const std::string& dialog, std::function<void(QWidget*)> run) {
    return std::make_unique<ModalSteps>(std::vector<ModalStep>{{dialog, std::move(run)}});
}

}  // namespace orv_test
