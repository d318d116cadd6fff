// The game-over dialog at the end of a match: the totals and the result text; against
// the computer it asks for another game, in a network game it offers to mail the result
// and reports a lost or drawn match to the web site.
#pragma once

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QUrl>

#include <functional>

class TfmGameOver : public QDialog {
    Q_OBJECT
public:
    static constexpr int mrYes = 6;
    static constexpr int mrNo = 7;

    explicit TfmGameOver(QWidget* owner = nullptr);

    bool Busy = false;
    QString OwnName;        // the own nickname of a network game
    QString OpponentLabel;  // the partner's nickname or "Computer"
    int GameType = 0;       // the lobby's game type (0, 1 or 2)
    QString WebSite;        // the program's web site, without a trailing slash

    // What leaves the program; tests replace them. AskAddress: false when cancelled.
    std::function<bool(QString& address)> AskAddress;
    std::function<void(const QUrl&)> OpenUrl;
    std::function<void(const QUrl&)> StartRequest;

    void FormCreate();
    void SetNetworkMode(bool network);
    void SetTotals(const QString& opponentCaption, std::int32_t player, std::int32_t opponent);
    void btSendResultClick();
    void bnOKClick();

    // The mail link with every part percent-encoded, so a typed text cannot add
    // recipients or headers.
    QUrl MailLink(const QString& address, const QString& timestamp) const;
    // The match report to the web site; every value percent-encoded.
    QUrl MatchReportUrl() const;

    QLabel* lbGameOver;
    QLabel* lbPlayAnother;
    QLabel* lbComment;
    QLabel* Label1;
    QLabel* lbPlayerScore;
    QLabel* lbOpponent;
    QLabel* lbOpponentScore;
    QLabel* Label4;
    QLabel* lbDifference;
    QPushButton* bnYes;
    QPushButton* bnNo;
    QPushButton* bnOK;
    QPushButton* btSendResult;
};
