/*
 * Gives each entry of a menu, and of its submenus through recursion, a keyboard letter marked by
 * an inserted '&'. Letters already written into the entries are collected first, so new ones avoid
 * them. Letters are compared in lowercase, so 'N' and 'n' count as one letter.
 */
#include "widgets/Mnemonics.h"

#include <QAction>
#include <QMenu>
#include <QSet>

namespace {

// The letter after a single '&', or a null character.
QChar mnemonicOf(const QString &text)
{
    // Stops one short of the end, so a trailing '&' marks nothing.
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text.at(i) != QLatin1Char('&'))
            continue;
        // "R&&D" has no letter; in "R&&&D" the pair is skipped and the third '&' gives 'd'.
        if (text.at(i + 1) == QLatin1Char('&')) {
            ++i; // a written ampersand
            continue;
        }
        return text.at(i + 1).toLower();
    }
    return QChar();
}

// Where the letter goes: word starts first, then any letter.
qsizetype choose(const QString &text, const QSet<QChar> &taken)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const bool wordStart = i == 0 || text.at(i - 1).isSpace();
        if (wordStart && text.at(i).isLetter() && !taken.contains(text.at(i).toLower()))
            return i;
    }
    for (qsizetype i = 0; i < text.size(); ++i)
        if (text.at(i).isLetter() && !taken.contains(text.at(i).toLower()))
            return i;
    return -1;
}

} // namespace

void giveMnemonics(QMenu *menu)
{
    const QList<QAction *> actions = menu->actions();
    QSet<QChar> taken;
    // All written letters are gathered before any is given, so an earlier entry never takes a
    // later entry's letter.
    for (const QAction *action : actions)
        if (const QChar letter = mnemonicOf(action->text()); !letter.isNull())
            taken.insert(letter);
    for (QAction *action : actions) {
        // Each submenu gets its own set, so its letters may repeat those of this menu.
        if (action->menu())
            giveMnemonics(action->menu());
        const QString text = action->text();
        if (action->isSeparator() || text.isEmpty() || !mnemonicOf(text).isNull())
            continue;
        const qsizetype at = choose(text, taken);
        if (at < 0)
            continue;
        taken.insert(text.at(at).toLower());
        // With 's' taken, "Salva tutto" becomes "Salva &tutto", because the word-start pass finds
        // 't' free.
        action->setText(text.left(at) + QLatin1Char('&') + text.mid(at));
    }
}
