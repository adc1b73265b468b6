#pragma once
// Texts C++ makes for the screen (a button's label, the guest's name) are made in the interface language of
// the moment; their owners remake them through this notice when the language changes, so the screen switches
// at once instead of at the text's next refresh. The notice follows Qt's own: every change of the installed
// translation raises it.
#include <QObject>
#include <functional>

namespace orb {

class LanguageChange : public QObject {
    Q_OBJECT
public:
    static LanguageChange& instance();
    // Runs `remake` after every change of the interface language, for as long as `context` lives.
    static void follow(QObject* context, std::function<void()> remake);

signals:
    void changed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    LanguageChange();
};

} // namespace orb
