/*
 * Builds the game-over dialog entirely in code, with two button sets that SetNetworkMode switches
 * between: Yes/No against the computer, or OK/Send Result in a network game. SetTotals writes the
 * totals into labels, and MailLink, MatchReportUrl and bnOKClick read them back from those labels.
 * Everything that leaves the program goes through AskAddress, OpenUrl and StartRequest. The
 * constructor gives them defaults, and they can be replaced before a button is clicked.
 */
#include "dialogs/game_over.h"

#include <QDateTime>
#include <QGridLayout>
#include <QInputDialog>
#include <QLocale>
#include <QUrlQuery>

#include "support/data_module.h"
#include "support/plain_text.h"
#include "dialogs/long_text.h"
#include "dialogs/scoring.h"

TfmGameOver::TfmGameOver(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setWindowTitle("Veltora");
    lbGameOver = new QLabel("Game Over", this);
    QFont big("Arial");
    big.setBold(true);
    big.setPointSize(20);
    lbGameOver->setFont(big);
    lbGameOver->setAlignment(Qt::AlignCenter);
    lbPlayAnother = new QLabel("Do you want to play another game?", this);
    lbPlayAnother->setAlignment(Qt::AlignCenter);
    lbComment = new TWrappedLabel(300, this);
    lbComment->setAlignment(Qt::AlignCenter);
    Label1 = new QLabel("Your Score:", this);
    lbOpponent = new TElidedLabel("Computer's Score:", 220, this);
    Label4 = new QLabel("Difference:", this);
    auto value = [this] { return NewScoreLabel(this); };
    lbPlayerScore = value();
    lbOpponentScore = value();
    lbDifference = value();

    bnYes = new QPushButton("&Yes", this);
    bnYes->setDefault(true);
    bnNo = new QPushButton("&No", this);
    bnOK = new QPushButton("&OK", this);
    // Hidden until SetNetworkMode turns the network buttons on.
    bnOK->hide();
    btSendResult = new QPushButton("Send &Result", this);
    connect(bnYes, &QPushButton::clicked, this, [this] { done(mrYes); });
    connect(bnNo, &QPushButton::clicked, this, [this] { done(mrNo); });
    // The report runs before the dialog ends, and the caller sees mrYes just as for Yes.
    connect(bnOK, &QPushButton::clicked, this, [this] {
        bnOKClick();
        done(mrYes);
    });
    connect(btSendResult, &QPushButton::clicked, this, [this] { btSendResultClick(); });

    auto* grid = new QGridLayout(this);
    grid->addWidget(lbGameOver, 0, 0, 1, 2);
    grid->addWidget(lbComment, 1, 0, 1, 2, Qt::AlignCenter);
    grid->addWidget(Label1, 2, 0);
    grid->addWidget(lbPlayerScore, 2, 1);
    grid->addWidget(lbOpponent, 3, 0);
    grid->addWidget(lbOpponentScore, 3, 1);
    grid->addWidget(Label4, 4, 0);
    grid->addWidget(lbDifference, 4, 1);
    grid->addWidget(lbPlayAnother, 5, 0, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton* b : {bnYes, bnNo, bnOK, btSendResult})
        buttons->addWidget(b);
    buttons->addStretch();
    grid->addLayout(buttons, 6, 0, 1, 2);
    // The dialog takes exactly the size its contents need and cannot be resized.
    grid->setSizeConstraint(QLayout::SetFixedSize);

    AskAddress = [this](QString& address) {
        bool ok = false;
        address = QInputDialog::getText(this, "Veltora", "Email address to report this match to:", QLineEdit::Normal,
                                        QString(), &ok);
        return ok;
    };
    OpenUrl = [this](const QUrl& url) { OpenInBrowser(this, url); };
    // Uses the data module's shared HTTP client; with no module or client nothing is sent. A
    // request that throws on start is dropped silently, and afterwards the client's receive buffer
    // is emptied and rewound.
    StartRequest = [](const QUrl& url) {
        if (!dmMain || !dmMain->HttpClient)
            return;
        THttpClient* client = dmMain->HttpClient;
        client->URL = url.toString(QUrl::FullyEncoded);
        try {
            client->GetASync();
        } catch (const std::exception&) {
            // A report that cannot start is not reported.
        }
        if (client->RcvdStream) {
            client->RcvdStream->buffer().clear();
            client->RcvdStream->seek(0);
        }
    };
    FormCreate();
}

void TfmGameOver::FormCreate()
{
    Busy = false;
}

void TfmGameOver::SetNetworkMode(bool network)
{
    bnYes->setVisible(!network);
    bnNo->setVisible(!network);
    bnOK->setVisible(network);
    btSendResult->setVisible(network);
    if (network)
        bnOK->setDefault(true);
    lbPlayAnother->setText(network ? "Press OK to continue." : "Do you want to play another game?");
}

void TfmGameOver::SetTotals(const QString& opponentCaption, std::int32_t player, std::int32_t opponent)
{
    lbOpponent->setText(opponentCaption);
    lbPlayerScore->setText(QString::number(player));
    lbOpponentScore->setText(QString::number(opponent));
    // Computed in 64 bits: 2000000000 minus -2000000000 gives 4000000000, which would not fit in
    // 32 bits.
    lbDifference->setText(QString::number(static_cast<std::int64_t>(player) - opponent));
}

QUrl TfmGameOver::MailLink(const QString& address, const QString& timestamp) const
{
    const QString crlf = "\r\n";
    // Lines end in CRLF. Percent-encoding turns them into %0D%0A, so they cannot end the query
    // part.
    const QString body = OwnName + "'s Score:" + lbPlayerScore->text() + crlf + lbOpponent->text() + " " +
                         lbOpponentScore->text() + crlf + "Timestamp: " + timestamp + crlf;
    // '@' may stay as it is; everything else that is not unreserved is encoded.
    const QByteArray encoded = "mailto:" + QUrl::toPercentEncoding(address, "@") +
                               "?Subject=" + QUrl::toPercentEncoding("Veltora Match Result") +
                               "&Body=" + QUrl::toPercentEncoding(body);
    // StrictMode rejects a malformed encoding; the result is then an invalid URL.
    return QUrl::fromEncoded(encoded, QUrl::StrictMode);
}

void TfmGameOver::btSendResultClick()
{
    QString address;
    // No address callback, or a cancelled prompt, sends nothing.
    if (!AskAddress || !AskAddress(address))
        return;
    const QString now = QLocale().toString(QDateTime::currentDateTime(), QLocale::ShortFormat);
    if (OpenUrl)
        OpenUrl(MailLink(address, now));
}

QUrl TfmGameOver::MatchReportUrl() const
{
    QString site = WebSite;
    // Every trailing slash goes, so a site ending in "//" still gets exactly one before
    // "/lobby/matchlog.php".
    while (site.endsWith('/'))
        site.chop(1);
    auto enc = [](const QString& s) { return QString::fromLatin1(QUrl::toPercentEncoding(s)); };
    // Joined piece by piece: an encoded value holds '%' signs that arg() would take for markers.
    const QString query = "nickname1=" + enc(OwnName) + "&score1=" + enc(lbPlayerScore->text()) +
                          "&nickname2=" + enc(OpponentLabel) + "&score2=" + enc(lbOpponentScore->text()) +
                          "&gametype=" + QString::number(GameType);
    // Tolerant, because only the values were encoded and the site part is taken as typed.
    return QUrl::fromEncoded((site + "/lobby/matchlog.php?" + query).toUtf8(), QUrl::TolerantMode);
}

void TfmGameOver::bnOKClick()
{
    // Busy keeps a second click during the request from starting another report.
    if (Busy)
        return;
    Busy = true;
    bool ok = false;
    // The scores come from the label texts; text that does not parse counts as 0.
    const int own = lbPlayerScore->text().toInt(&ok);
    const int other = lbOpponentScore->text().toInt(&ok);
    // Only the loser reports, or both sides after a draw.
    if (own <= other && StartRequest)
        StartRequest(MatchReportUrl());
    Busy = false;
}
