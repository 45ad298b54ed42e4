#pragma once

#include <QtPlugin>

namespace board {

class AdditionShelf;
class BoardFace;
struct AppOptions;

// What the module of an addition gives the board: its installer, called once on the UI thread
// the first time the addition is switched on (at start from the command line or a remembered
// choice, or later from the board's menu). It puts its items in the board's menu as it always
// did, follows the race through `board`, and reaches the other additions through `shelf`.
class AdditionModule {
  public:
    virtual ~AdditionModule() = default;
    virtual void install(BoardFace& board, const AppOptions& options, AdditionShelf& shelf) = 0;
};

}  // namespace board

#define ECOBOARD_ADDITION_IID "org.example.ecoboard.AdditionModule/1"
Q_DECLARE_INTERFACE(board::AdditionModule, ECOBOARD_ADDITION_IID)
