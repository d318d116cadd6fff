// The dialogs and statistics that the end of a hand reaches: the scoring and
// details dialogs, the high-score entries with their name prompt, the match history,
// the profiles and the game-over dialog. The writes of one end of hand go to the store
// together when the engine commits them.
#pragma once

#include <QInputDialog>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

#include "engine/engine.h"
#include "storage/statistics.h"

class TfmHighscores;
class TfmGameOver;

class TGameDialogs : public IGameDialogs {
public:
    // The engine is set once the main window exists.
    TGameDialogs(TRegistryEnhanced* store, ISettingsReader& reader);
    ~TGameDialogs() override;
    TGameDialogs(const TGameDialogs&) = delete;
    TGameDialogs& operator=(const TGameDialogs&) = delete;
    TVelEngine* Engine = nullptr;

    QWidget* Owner = nullptr;
    // The main window's options these follow.
    std::function<bool()> ShowHighscores = [] { return true; };
    std::function<QString()> AutosaveFile;
    std::function<QString()> WebSite;
    std::function<int()> GameType = [] { return 0; };
    std::function<void()> Terminate;
    // The name prompt; false when cancelled.
    std::function<bool(const QString& caption, QString& name)> AskName;
    // The dialog that AskName shows.
    static std::unique_ptr<QInputDialog> NamePrompt(QWidget* owner, const QString& caption, const QString& name);
    // Called with each dialog before it is shown modally; tests may answer it there.
    std::function<void(QWidget*)> BeforeShow;

    THighscoreTable HandHighscores{};
    THighscoreTable MatchHighscores{};
    void LoadHighscores();

    bool ShowScoring(const std::string& opponentCaption, std::int32_t playerScore, std::int32_t opponentScore) override;
    void ShowDetails(const std::string& opponentLabel, const TScoreDetails& player,
                     const TScoreDetails& opponent) override;
    void UpdateHighScores(THighscoreList list, std::int32_t score, TEndOfHandContext& context) override;
    void AddMatchHistory(std::int32_t playerTotal, std::int32_t opponentTotal,
                         const TEndOfHandContext& context) override;
    void SavePlayerStats(const std::vector<TPlayerProfile>& players, std::int32_t currentPlayer) override;
    void CommitStatistics() override;
    bool ShowGameOver(const TGameOverInfo& info) override;
    void DeleteAutoSave() override;
    void TerminateApplication() override;

    // The high-score dialog of the menu item.
    void miHiscoreClick();

    // Open while shown; the whose-turn timer brings them to the front.
    QPointer<QWidget> fmScoring;
    QPointer<QWidget> fmDetails;
    QPointer<QWidget> fmGameOver;
    QPointer<QWidget> fmHighscores;
    // Brings each of them that is open to the front.
    void RaiseResultDialogs();

    // Statistics the store refused (another program holds its lock, a full disk) are
    // kept and shown from memory. They are written again before any later write to
    // the store, every few seconds, and at exit; the player is told once.
    bool StatisticsNotSaved() const { return !Unsaved_.Empty(); }
    static constexpr int RetryIntervalMs = 3000;
    QTimer tmRetry;
    // The store as it will be once the kept statistics are written.
    ISettingsReader& Statistics() { return UnsavedReader_; }
    // The last try, with the store's longer wait; then the store is let go. Throws
    // ERegistryException with a text for the player when the statistics are lost.
    void SaveStatisticsAtExit();

private:
    // Writes the statistics not saved yet; throws ERegistryException when the store refuses.
    void WriteUnsaved();
    int Exec(QWidget* dialog);
    QString CurrentPlayerName() const;

    TRegistryEnhanced* Store_;
    ISettingsReader& Reader_;
    TStoreBatch Pending_;   // this end of hand's writes, until it commits them
    TStoreBatch Unsaved_;   // committed writes the store has not taken yet, oldest first
    TBatchReader UnsavedReader_{Unsaved_, Reader_};
    bool Writing_ = false;
    bool Told_ = false;
};
