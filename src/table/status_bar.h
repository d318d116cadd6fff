// The window's status bar: the prompt or error panel with its red flash, the
// lobby panel and the four score panels.
#pragma once

#include <QLabel>
#include <QMainWindow>
#include <QString>
#include <QTimer>

#include <array>

class TVelEngine;

class TTableStatusBar {
public:
    // Builds the panels into the window's status bar.
    explicit TTableStatusBar(QMainWindow& window);

    QLabel* Panel(int i) const { return Panels_[static_cast<std::size_t>(i)]; }
    // A prompt, or an error in bold red that flashes until the LED timer ticks.
    // Long texts take a smaller font and a second line: the whole text shows.
    void ShowText(const QString& text, bool error);
    void ShowHint(const QString& hint);
    // The LED timer's tick: an error text turns back to the normal look.
    void EndFlash();
    // Both totals, the player's meld points (with the minimum while short of it)
    // and the opponent's.
    void ShowScores(TVelEngine& engine);

    QTimer tmLED;

private:
    QMainWindow& Window_;
    std::array<QLabel*, 6> Panels_{};
};
