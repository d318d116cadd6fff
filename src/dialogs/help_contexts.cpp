/*
 * Maps the help context numbers used by the dialogs' controls to short "What's This?" texts and
 * attaches both to a control. The table is a fixed map, so the texts have no other source.
 * WhatsThisText looks up one number, and UseHelpContext records the number, sets the text and
 * hooks the control to the shared pop-up menu. A number without an entry yields an empty text, so
 * such a control gets the context and the pop-up but no Qt What's This text.
 */
#include "dialogs/help_contexts.h"

#include <QWidget>

#include <map>

#include "support/data_module.h"

// Looks the number up in a fixed table; the keys are not contiguous, so a map rather than an array
// index.
QString WhatsThisText(int context)
{
    // Built once on the first call; C++ guarantees the initialisation of a function-local static
    // runs only once, even across threads.
    static const std::map<int, const char*> texts = {
        {1018, "Shows the back of the deck you are editing."},
        {1019, "Keeps your changes and closes the window."},
        {1020, "Closes the window without keeping your changes."},
        {1021, "Puts your changes into effect at once; the window stays open."},
        {1022, "Choose what the back of the cards shows: a solid colour, one of the ten patterns, or a picture of your own."},
        {1023, "Chooses the colour, the pattern or the picture file for the back of the deck."},
        {1024, "The colour of the card table."},
        {1025, "Chooses the colour of the card table."},
        {1026, "The size of the game window."},
        {1027, "Shows or hides the status bar at the bottom of the window."},
        {1028, "Shows a short notice of whose turn it is at the start of each hand."},
        {1029, "The player whose statistics are kept for the games you play now."},
        {1030, "The players known to the game, with their statistics."},
        {1031, "Adds a new player."},
        {1032, "Renames the selected player."},
        {1033, "Deletes the selected player and his or her statistics."},
        {1034, "Clears the win and loss statistics of the selected player."},
        {1035, "Makes the selected player the current player."},
        {1036, "How well the computer plays: Beginner, Advanced or Expert."},
        {1037, "How early the computer melds: aggressive players meld at once, defensive ones keep their cards longer."},
        {1038, "Whether one right click or two right clicks discard a card."},
        {1039, "The pause between the computer's moves."},
        {1040, "Whether cards slide across the table, and how fast."},
        {1041, "Saves a game in progress when you quit, and resumes it at the next start."},
        {1042, "Shows the high scores whenever a new entry is made."},
        {1043, "The points of the hand, row by row, for both players."},
        {1044, "Clears the high scores shown."},
        {1045, "Shows the best hands or the best matches."},
        {1046, "Shows the high scores against this computer level."},
        {1047, "The ten best results against the computer."},
        {1060, "Clears the win and loss counts of the selected player."},
        {1061, "The player whose win ratio is shown."},
        {1062, "Matches won and lost against each computer level."},
        {1063, "Switches all event sounds on or off. The music has a switch of its own."},
        {1064, "The game events that can play a sound. Select one to see its sounds."},
        {1065, "The sounds of the selected event; each time the event happens, one of them is picked at random."},
        {1066, "Plays the selected sound."},
        {1067, "Adds a sound file to the selected event (up to three)."},
        {1068, "Removes the selected sound from the event."},
        {1069, "Gives the selected event its original sound back."},
        {1070, "Switches the background music on or off."},
        {1071, "Plays one music file over and over, or every MIDI file of a folder in a shuffled order."},
        {1072, "How many canastas a player needs to go out."},
        {1073, "How many cards a player draws from the stock each turn."},
        {1074, "A player without the canastas needed to go out scores no positive hand score."},
        {1075, "A completed canasta satisfies the minimum of the first meld."},
        {1076, "Rules for taking the discard pile."},
        {1077, "The pile may be taken to add its top card to a meld of seven or more cards."},
        {1078, "The pile's top card counts towards the minimum of the first meld."},
        {1079, "The discard pile is frozen at the start of each hand."},
        {1080, "Taking an unfrozen pile for a new meld needs a natural pair in the hand."},
        {1081, "A red three drawn from the stock is replaced by another card."},
        {1082, "A red three may be discarded, and a discarded red three freezes the pile."},
        {1083, "Rules for the red threes."},
        {1084, "Choose which of the two decks you are editing."},
        {1104, "The pile stays frozen for each player until that player has melded."},
        {1111, "A canasta of wild cards alone may be built."},
        {1115, "Sets the rules of the classic Hoyle book."},
        {1116, "Taking the pile to add its top card to an existing meld also needs a natural pair."},
    };
    const auto it = texts.find(context);
    // A number missing from the table gives an empty QString. The stored literals are read as
    // UTF-8.
    return it == texts.end() ? QString() : QString::fromUtf8(it->second);
}

// control must not be null, since it is used without a check.
void UseHelpContext(QWidget* control, int context)
{
    // The number is recorded first, through SetHelpContext, before any text is set.
    SetHelpContext(control, context);
    // An empty text from an unknown number leaves the control without Qt's What's This text.
    control->setWhatsThis(WhatsThisText(context));
    // Controls built before the data module exists still get the number and the Qt text, only not
    // the shared pop-up.
    if (dmMain)
        dmMain->UsePopupMenu(control);
}
