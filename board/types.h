// Shared value types of the engine: squares, piece codes, moves, move texts and hash keys.
#pragma once
#include <cstdint>

namespace board {

// Index of a cell of the 16-column, 12-row board; a1 = 33, h8 = 152, 0 means no square.
using Square = uint16_t;
// One byte per cell: colour bit plus one type bit, 0 empty, 128 border.
using PieceCode = uint8_t;

constexpr PieceCode Black = 0;
constexpr PieceCode White = 1;
constexpr PieceCode Pawn = 2;
constexpr PieceCode Knight = 4;
constexpr PieceCode Bishop = 8;
constexpr PieceCode Rook = 16;
constexpr PieceCode Queen = 32;
constexpr PieceCode King = 64;
constexpr PieceCode OffBoard = 128;
constexpr PieceCode TypeMask = 126;

constexpr int BoardCells = 192;
constexpr int SquareLimit = 153;  // every playing square is below this index

constexpr Square SquareAt(int file, int rank) { return static_cast<Square>(file + 16 * rank + 16); }
constexpr int FileOf(Square s) { return s & 15; }
constexpr int RankOf(Square s) { return (s >> 4) - 1; }
constexpr bool IsPlayingSquare(int s) {
  return s >= 0 && s < BoardCells && (s & 15) >= 1 && (s & 15) <= 8 && (s >> 4) >= 2 && (s >> 4) <= 9;
}
constexpr uint8_t Opponent(uint8_t colour) { return colour ^ 1; }

// Kind bits of a move.
constexpr uint8_t DoublePush = 1;
constexpr uint8_t CastleShort = 2;
constexpr uint8_t CastleLong = 4;
constexpr uint8_t EnPassant = 8;
constexpr uint8_t Capture = 16;
constexpr uint8_t Promotion = 32;

struct Move {
  Square from = 0;
  Square to = 0;
  PieceCode captured = 0;
  PieceCode promotion = 0;
  uint8_t kind = 0;
};

inline bool SameMove(const Move& a, const Move& b) {
  return a.from == b.from && a.to == b.to && a.captured == b.captured && a.promotion == b.promotion &&
         a.kind == b.kind;
}

// Castling: the rights bits as castlingRights holds them, and the home squares of kings and rooks.
constexpr uint8_t ShortCastleRight(uint8_t colour) { return colour == White ? 1 : 4; }
constexpr uint8_t LongCastleRight(uint8_t colour) { return colour == White ? 2 : 8; }
constexpr int HomeRank(uint8_t colour) { return colour == White ? 1 : 8; }
constexpr Square KingHome(uint8_t colour) { return SquareAt(5, HomeRank(colour)); }
constexpr Square ShortRookHome(uint8_t colour) { return SquareAt(8, HomeRank(colour)); }
constexpr Square LongRookHome(uint8_t colour) { return SquareAt(1, HomeRank(colour)); }
constexpr Square ShortRookTarget(uint8_t colour) { return SquareAt(6, HomeRank(colour)); }
constexpr Square LongRookTarget(uint8_t colour) { return SquareAt(4, HomeRank(colour)); }

// The en-passant square when there is none (everywhere else square 0 means no square).
constexpr Square NoEnPassant = 1;

// Scores, from the side to move's point of view: one pawn is the pawn's value (80 by default).
constexpr int16_t ScoreInfinity = 16000;  // bounds every window
constexpr int16_t MateBase = 10000;       // a side mated n plies below the root scores n - MateBase
constexpr int16_t MateThreshold = 9900;   // values at or beyond it are mate scores

// Seven characters and a terminating zero: " e2-e4 ".
using MoveText = char[8];

struct HashKey {
  uint32_t lo = 0;
  uint32_t hi = 0;
};

}  // namespace board
