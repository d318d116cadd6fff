// Card-table notation for test fixtures.
//
//   card:    rank + suit, e.g. "KS" "10H" "TH" "2C" "3D"; "JK" or "*" is a joker.
//            A trailing "'" puts the card in deck 1.
//   cards:   "KS KH 2C JK"
//   table:   columns separated by "|", each "label: cards", e.g.
//            "K: KS KH KD 2C | W: JK JK 2S 2S 2H 2D 2C | 3: 3D"
//            label = the rank ("2".."A"), "W" for the wild-card canasta (column 1).
//            Cards lie in the labelled column in the order given; a column of
//            seven or more is squared as a canasta would be.
#pragma once

#include <string>
#include <vector>

#include "engine/engine.h"

TCard Card(const std::string& code);
std::vector<TCard> Cards(const std::string& codes);
std::string CardCode(const TCard& card);
std::string Describe(const TPile& pile);  // card codes in pile order

// Empties every pile and sets the column origins as a deal does.
void ClearTable(TVelEngine& e);
void SetPlayerHand(TVelEngine& e, const std::string& codes);
void SetOpponentHand(TVelEngine& e, const std::string& codes);
void SetPlayerTable(TVelEngine& e, const std::string& columns);
void SetOpponentTable(TVelEngine& e, const std::string& columns);
// The computer's table with its canastas and meld points recorded, as its turn leaves them.
void SetOpponentTableRecorded(TVelEngine& e, const std::string& columns);
// Stock or discard pile; the last card named is the top.
void SetStock(TVelEngine& e, const std::string& codes);
void SetDiscardPile(TVelEngine& e, const std::string& codes);
void SetKnownPlayerCards(TVelEngine& e, const std::string& codes);
// Puts every card that no live pile holds into the stock: the table becomes a whole game.
void FillStockWithRest(TVelEngine& e);
