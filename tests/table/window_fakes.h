// Stand-ins for the window's surroundings: settings, the modules built
// elsewhere, and a pauser that records instead of waiting.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <variant>
#include <vector>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include "fakes.h"
#include "notation.h"
#include "sound/fake_audio.h"
#include "table/main_window.h"

struct TFakePauser : IPauser {
    std::vector<int> Pauses;
    void Pause(int ms) override { Pauses.push_back(ms); }
};

struct TMapSettings : ISettingsReader {
    std::map<std::string, std::variant<bool, int, std::string>> Values;
    bool ReadBool(const std::string& path, bool def) override
    {
        auto it = Values.find(path);
        return it == Values.end() ? def : std::get<bool>(it->second);
    }
    std::int32_t ReadInteger(const std::string& path, std::int32_t def) override
    {
        auto it = Values.find(path);
        return it == Values.end() ? def : std::get<int>(it->second);
    }
    std::string ReadString(const std::string& path, const std::string& def) override
    {
        auto it = Values.find(path);
        return it == Values.end() ? def : std::get<std::string>(it->second);
    }
};

struct TMapWriter : ISettingsWriter {
    std::map<std::string, std::string> Written;
    void WriteString(const std::string& path, const std::string& value) override { Written[path] = value; }
};

struct TFakeShell : IShellServices {
    std::vector<std::string> Checked;
    std::vector<std::string> Loaded;
    std::vector<std::string> Saved;
    std::vector<QString> Commands;
    int LobbyOpens = 0;
    int PlayerSelections = 0;
    bool TagMatches = false;
    std::string DataFolder;

    bool CheckSavedGameTag(const std::string& file) override
    {
        Checked.push_back(file);
        return TagMatches;
    }
    bool LoadAnswer = true;
    bool LoadGame(TVelEngine&, const std::string& file) override
    {
        Loaded.push_back(file);
        return LoadAnswer;
    }
    std::string SaveFailure;  // a save that fails with this reason
    bool SaveGame(TVelEngine&, const std::string& file, std::string* failure = nullptr) override
    {
        Saved.push_back(file);
        if (failure)
            *failure = SaveFailure;
        return SaveFailure.empty();
    }
    void SelectPlayer() override { ++PlayerSelections; }
    void OpenLobby(bool) override { ++LobbyOpens; }
    void MenuCommand(const QString& name) override { Commands.push_back(name); }
    std::vector<std::pair<char, int>> Pages;  // 'C' Customize or 'R' Rules, and the page
    void Customize(int page) override { Pages.emplace_back('C', page); }
    void Rules(int page) override { Pages.emplace_back('R', page); }
    // The menu bar's dialogs: each call is named in Commands.
    bool DialogAnswer = false;
    std::function<void(TSoundPlayer&)> SoundChoice;
    TCardbackSetting DeckChoice[2];
    std::function<void(const std::function<void(const TCardbackSetting*)>&)> DeckApplies;
    bool SoundDialog(TSoundPlayer& player) override
    {
        Commands.push_back("SoundDialog");
        if (DialogAnswer && SoundChoice)
            SoundChoice(player);
        return DialogAnswer;
    }
    bool DeckDialog(TCardbackSetting* backs, const std::function<void(const TCardbackSetting*)>& apply) override
    {
        Commands.push_back("DeckDialog");
        if (DeckApplies)
            DeckApplies(apply);
        if (DialogAnswer) {
            backs[0] = DeckChoice[0];
            backs[1] = DeckChoice[1];
        }
        return DialogAnswer;
    }
    void AboutBox() override { Commands.push_back("AboutBox"); }
    void HelpContents() override { Commands.push_back("HelpContents"); }
    void OpenWebSite(const QString& page) override { Commands.push_back("OpenWebSite:" + page); }
    std::string UserDataFolder() override { return DataFolder.empty() ? IShellServices::UserDataFolder() : DataFolder; }
};

// A window with every service faked; the splash timer is left to the test.
struct TWindowFixture {
    TMapSettings Settings;
    TMapWriter Writer;
    TFakeShell Shell;
    TFakePauser Pauser;
    TRecordingComputer Computer;
    TRandom Random{777};
    TFakeAudio Audio;  // plays the program's own sounds
    TWindowFixture() { Random.LockSeed(777); }

    TWindowServices Services(const std::vector<std::string>& args = {}, int screenW = 1280, int screenH = 1024)
    {
        TWindowServices s;
        s.Settings = &Settings;
        s.Writer = &Writer;
        s.Shell = &Shell;
        s.Pauser = &Pauser;
        s.Computer = &Computer;
        s.Random = &Random;
        s.Audio = &Audio;
        s.DataFolder = QStringLiteral(VELTORA_ASSET_DIR) + "/sounds";
        s.Args = args;
        s.StartSplashTimer = false;
        s.ScreenWidth = screenW;
        s.ScreenHeight = screenH;
        return s;
    }
};

// Answers the next message box with Button and keeps its text.
inline void AnswerNextBox(QMessageBox::StandardButton button, QString* text = nullptr)
{
    QTimer::singleShot(0, [button, text] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) {
            AnswerNextBox(button, text);
            return;
        }
        if (text)
            *text = box->text();
        box->button(button)->click();
    });
}

inline // The window's pixel at a client point of the table.
QColor TablePixel(TfmVelMain& w, int x, int y)
{
    const QImage image = w.Table()->grab().toImage();
    return image.pixelColor(QPoint(x, y) * image.devicePixelRatio());
}

// Every text the prompt panel shows, with whether it is an error (bold): the
// prompts, the errors, and the longest errors with their reasons.
inline std::vector<std::pair<std::string, bool>> StatusTexts()
{
    std::vector<std::pair<std::string, bool>> texts;
    for (const char* t : GameStateTexts)
        texts.emplace_back(t, false);
    for (const char* t : ErrorTexts)
        texts.emplace_back(t, true);
    for (const char* reason : {"your first meld must be at least 120 points (currently 115 points)",
                               "a Red Three cannot be discarded with the current rules",
                               "every melded rank must contain at least three cards"}) {
        texts.emplace_back(std::string(ErrorTexts[ecDiscardRefused]) + reason, true);
        texts.emplace_back(std::string(ErrorTexts[ecMeldRefused]) + reason, true);
    }
    return texts;
}

// The whole text of a label lies inside it, on one line or wrapped.
inline bool WholeTextShows(const QLabel* label)
{
    const QRect room = label->contentsRect();
    const QFontMetrics fm(label->font());
    if (!label->wordWrap())
        return fm.horizontalAdvance(label->text()) <= room.width();
    return fm.boundingRect(QRect(0, 0, room.width(), 1 << 16), Qt::TextWordWrap, label->text()).height() <=
           room.height();
}

// The player to move with this hand, stock and pile, drawn or not yet.
inline void DealPlayerToMove(TVelEngine& e, const std::string& hand, const std::string& stock, const std::string& pile,
                             bool drawn)
{
    ClearTable(e);
    SetPlayerHand(e, hand);
    SetStock(e, stock);
    SetDiscardPile(e, pile);
    e.OpponentToMove = false;
    e.TakingPile = false;
    e.MustMeldTopCard = false;
    e.HasDrawn = drawn;
    e.MayDraw = !drawn;
    e.SetGameState(drawn ? gsMeldOrDiscard : gsDraw);
}
