// FEN set-up: the text is parsed and checked completely into a local grid before the board is
// touched; only a position that passes every check is placed.
#include "board/fen.h"

#include <cstdarg>
#include <cstdio>
#include <initializer_list>

#include "board/attacks.h"
#include "board/board.h"
#include "board/keys.h"
#include "board/make_move.h"
#include "board/weights.h"

namespace board {

namespace {

// Turns FEN text into a position in two stages. The text is split into fields that point into it,
// and each parser fills its part of a local ParsedFen or writes one message and returns false.
// Placement has to be parsed first, because the castling and en passant parsers look up pieces in
// its grid, and the side to move before en passant, which depends on it. Then the board is
// emptied, the pieces are placed, and side, rights, en passant square and half-move clock are
// stored at ply 0. The last tests need attack detection on the real board, so a refusal there
// empties it again.
constexpr int MaxFields = 6;

// A view into the caller's text, not a terminated string: readers have to stop at length, and the
// view lasts only as long as that text.
struct Field {
  const char* text;
  int length;
};

struct ParsedFen {
  PieceCode grid[9][9];  // [rank][file], 1..8 each; 0 empty
  uint8_t side;
  uint8_t rights;
  Square enPassant;  // 1 when none
};

// Without a buffer this does nothing, so callers can report an error unconditionally. A message
// that is too long is cut to fit and still terminated.
void WriteError(char* error, size_t errorSize, const char* format, ...) {
  if (error == nullptr || errorSize == 0) return;
  va_list args;
  va_start(args, format);
  std::vsnprintf(error, errorSize, format, args);
  va_end(args);
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Splits the text at blanks; returns the number of fields, or MaxFields + 1 when there are more.
int SplitFields(const char* fen, Field (&fields)[MaxFields]) {
  int count = 0;
  const char* p = fen;
  while (true) {
    while (IsBlank(*p)) ++p;
    if (*p == '\0') return count;
    // Tested only after blanks are skipped and another character is found, so trailing blanks
    // after the sixth field do not count as a seventh. It also keeps the store below inside the
    // array.
    if (count == MaxFields) return MaxFields + 1;
    const char* start = p;
    while (*p != '\0' && !IsBlank(*p)) ++p;
    fields[count++] = {start, static_cast<int>(p - start)};
  }
}

// A character as it may be shown in a message: itself when printable, else its code.
const char* Shown(char c, char (&buffer)[8]) {
  // Through unsigned char, a byte above 127 stays positive and prints as two hex digits, so byte
  // 0xE9 gives \xe9 and fits the buffer.
  const auto u = static_cast<unsigned char>(c);
  if (u >= 33 && u < 127)
    std::snprintf(buffer, sizeof buffer, "'%c'", c);
  else
    std::snprintf(buffer, sizeof buffer, "\\x%02x", u);
  return buffer;
}

// The result 0 for an unknown letter is also the code of an empty cell, so the caller has to test
// for it before storing.
PieceCode PieceFromLetter(char letter) {
  switch (letter) {
    case 'P': return White | Pawn;
    case 'N': return White | Knight;
    case 'B': return White | Bishop;
    case 'R': return White | Rook;
    case 'Q': return White | Queen;
    case 'K': return White | King;
    case 'p': return Black | Pawn;
    case 'n': return Black | Knight;
    case 'b': return Black | Bishop;
    case 'r': return Black | Rook;
    case 'q': return Black | Queen;
    case 'k': return Black | King;
    default: return 0;
  }
}

const char* ColourName(int colour) { return colour == White ? "White" : "Black"; }

// Here file is the next file to fill, and 9 means the rank is full. For "4P3" it goes from 1 to 5,
// the pawn lands on file 5 and makes it 6, and the 3 brings it to 9.
bool ParsePlacement(const Field& f, ParsedFen& out, char* error, size_t errorSize) {
  char shown[8];
  int rank = 8;
  int file = 1;
  for (int i = 0; i < f.length; ++i) {
    const char c = f.text[i];
    if (c == '/') {
      if (file != 9) {
        WriteError(error, errorSize, "placement: rank %d has %d squares, not 8", rank, file - 1);
        return false;
      }
      // Eight ranks need seven slashes; an eighth slash takes rank from 1 to 0 and is refused.
      if (--rank < 1) {
        WriteError(error, errorSize, "placement: more than 8 ranks");
        return false;
      }
      file = 1;
    } else if (c >= '1' && c <= '8') {
      file += c - '0';
      if (file > 9) {
        WriteError(error, errorSize, "placement: rank %d has more than 8 squares", rank);
        return false;
      }
    } else {
      const PieceCode piece = PieceFromLetter(c);
      if (piece == 0) {
        WriteError(error, errorSize, "placement: unknown piece letter %s", Shown(c, shown));
        return false;
      }
      // On a full rank file is 9, one past the last column of the grid row, so this has to be
      // tested before the store.
      if (file > 8) {
        WriteError(error, errorSize, "placement: rank %d has more than 8 squares", rank);
        return false;
      }
      out.grid[rank][file++] = piece;
    }
  }
  if (rank != 1) {
    // Ranks are counted down from 8, so text that ends while rank is 3 has given 9 - 3 = 6 ranks.
    WriteError(error, errorSize, "placement: %d ranks, not 8", 9 - rank);
    return false;
  }
  // No slash follows the last rank, so the test made at each slash is repeated here for rank 1.
  if (file != 9) {
    WriteError(error, errorSize, "placement: rank 1 has %d squares, not 8", file - 1);
    return false;
  }
  return true;
}

// The limits match what Position can hold: MaxPiecesPerColour list entries and one king square for
// each colour. Bit 0 of a piece code is its colour and indexes both counters.
bool CheckMaterial(const ParsedFen& fen, char* error, size_t errorSize) {
  int pieces[2] = {0, 0};
  int kings[2] = {0, 0};
  for (int rank = 1; rank <= 8; ++rank)
    for (int file = 1; file <= 8; ++file) {
      const PieceCode piece = fen.grid[rank][file];
      if (piece == 0) continue;
      ++pieces[piece & 1];
      if (piece & King) ++kings[piece & 1];
      if ((piece & Pawn) && (rank == 1 || rank == 8)) {
        WriteError(error, errorSize, "placement: pawn on %c%d", 'a' + file - 1, rank);
        return false;
      }
    }
  for (int colour : {White, Black}) {
    if (pieces[colour] > MaxPiecesPerColour) {
      WriteError(error, errorSize, "placement: %s has %d pieces, at most 16 allowed", ColourName(colour),
                 pieces[colour]);
      return false;
    }
    if (kings[colour] != 1) {
      WriteError(error, errorSize, "placement: %s has %d kings, not 1", ColourName(colour), kings[colour]);
      return false;
    }
  }
  return true;
}

bool ParseSide(const Field& f, ParsedFen& out, char* error, size_t errorSize) {
  if (f.length == 1 && (f.text[0] == 'w' || f.text[0] == 'b')) {
    out.side = f.text[0] == 'w' ? White : Black;
    return true;
  }
  WriteError(error, errorSize, "side to move must be 'w' or 'b'");
  return false;
}

// A castling right needs its king and rook on their home squares.
struct RightRule {
  char letter;
  uint8_t bit;
  PieceCode king;
  int kingRank;
  PieceCode rook;
  int rookFile;
};
constexpr RightRule rightRules[4] = {
    {'K', ShortCastleRight(White), White | King, HomeRank(White), White | Rook, 8},
    {'Q', LongCastleRight(White), White | King, HomeRank(White), White | Rook, 1},
    {'k', ShortCastleRight(Black), Black | King, HomeRank(Black), Black | Rook, 8},
    {'q', LongCastleRight(Black), Black | King, HomeRank(Black), Black | Rook, 1},
};

bool ParseCastling(const Field& f, ParsedFen& out, char* error, size_t errorSize) {
  out.rights = 0;
  if (f.length == 1 && f.text[0] == '-') return true;
  char shown[8];
  for (int i = 0; i < f.length; ++i) {
    const RightRule* rule = nullptr;
    for (const RightRule& r : rightRules)
      if (r.letter == f.text[i]) rule = &r;
    if (rule == nullptr) {
      WriteError(error, errorSize, "castling: invalid letter %s", Shown(f.text[i], shown));
      return false;
    }
    // The bits gathered so far double as the record of letters seen, so the letters may come in
    // any order but not twice.
    if (out.rights & rule->bit) {
      WriteError(error, errorSize, "castling: letter '%c' repeated", rule->letter);
      return false;
    }
    if (out.grid[rule->kingRank][5] != rule->king || out.grid[rule->kingRank][rule->rookFile] != rule->rook) {
      WriteError(error, errorSize, "castling: right '%c' needs the king on e%d and a rook on %c%d",
                 rule->letter, rule->kingRank, 'a' + rule->rookFile - 1, rule->kingRank);
      return false;
    }
    out.rights = static_cast<uint8_t>(out.rights | rule->bit);
  }
  return true;
}

// The square passed over by the last move's two-square advance: rank 6 with White to move, rank 3
// with Black to move; it and the pawn's start square are empty and the pawn stands beyond it.
bool ParseEnPassant(const Field& f, ParsedFen& out, char* error, size_t errorSize) {
  // Set explicitly because the zero left by initialisation is not the value that means no square.
  out.enPassant = NoEnPassant;
  if (f.length == 1 && f.text[0] == '-') return true;
  if (f.length != 2 || f.text[0] < 'a' || f.text[0] > 'h' || (f.text[1] != '3' && f.text[1] != '6')) {
    WriteError(error, errorSize, "en passant: square must be '-' or a file a-h with rank 3 or 6");
    return false;
  }
  const int file = f.text[0] - 'a' + 1;
  const int rank = f.text[1] - '0';
  const int wanted = out.side == White ? 6 : 3;
  if (rank != wanted) {
    WriteError(error, errorSize, "en passant: with %s to move the square must be on rank %d",
               ColourName(out.side), wanted);
    return false;
  }
  // With White to move and e6 given, forward is -1: e6 and e7 must be empty and a black pawn must
  // stand on e5.
  const int forward = out.side == White ? -1 : 1;  // from the passed-over square to the pawn
  const PieceCode pawn = static_cast<PieceCode>(Opponent(out.side) | Pawn);
  if (out.grid[rank][file] != 0 || out.grid[rank - forward][file] != 0 ||
      out.grid[rank + forward][file] != pawn) {
    WriteError(error, errorSize, "en passant: no pawn has just advanced two squares over %c%d",
               f.text[0], rank);
    return false;
  }
  out.enPassant = SquareAt(file, rank);
  return true;
}

// At most nine digits are accepted, and a sign is refused like any other non-digit.
bool IsNumber(const Field& f) {
  if (f.length < 1 || f.length > 9) return false;
  for (int i = 0; i < f.length; ++i)
    if (f.text[i] < '0' || f.text[i] > '9') return false;
  return true;
}

void XorInto(HashKey& key, const HashKey& word) {
  key.lo ^= word.lo;
  key.hi ^= word.hi;
}

void PlacePieces(const ParsedFen& fen) {
  constexpr PieceCode typeOrder[6] = {Knight, Bishop, Rook, Queen, King, Pawn};
  for (int colour : {White, Black})
    for (PieceCode type : typeOrder)
      for (int step = 0; step < 8; ++step) {
        // The step counts ranks from the colour's own side: step 1 is rank 2 for White and rank 7
        // for Black.
        const int rank = colour == White ? 1 + step : 8 - step;
        for (int file = 1; file <= 8; ++file)
          if (fen.grid[rank][file] == (colour | type)) PlacePiece(fen.grid[rank][file], SquareAt(file, rank));
      }
}

}  // namespace

void PrepareEmptyBoard() {
  // Every drawn key word is non-zero, so a zero movedHash means no key has been drawn.
  if (keyTables.movedHash.lo == 0 && keyTables.movedHash.hi == 0) InitHashTables();
  ClearBoard();
  BuildStepTables();
  InitPieceGlyphs();
}

bool SetupFromFen(const char* fen, char* error, size_t errorSize, bool* placed) {
  // Cleared before the first possible return, so each early refusal leaves a definite answer.
  if (placed != nullptr) *placed = false;
  if (error != nullptr && errorSize > 0) error[0] = '\0';
  if (fen == nullptr) {
    WriteError(error, errorSize, "no FEN given");
    return false;
  }
  Field fields[MaxFields];
  const int count = SplitFields(fen, fields);
  if (count < 4) {
    WriteError(error, errorSize, "FEN needs at least 4 fields (placement, side, castling, en passant), got %d",
               count);
    return false;
  }
  if (count > MaxFields) {
    WriteError(error, errorSize, "FEN has more than 6 fields");
    return false;
  }

  ParsedFen parsed{};
  // The chain stops at the first failure, so error keeps the message of the earliest problem and
  // no parser reads a part that was refused.
  if (!ParsePlacement(fields[0], parsed, error, errorSize) || !CheckMaterial(parsed, error, errorSize) ||
      !ParseSide(fields[1], parsed, error, errorSize) || !ParseCastling(fields[2], parsed, error, errorSize) ||
      !ParseEnPassant(fields[3], parsed, error, errorSize))
    return false;
  if (count > 4 && !IsNumber(fields[4])) {
    WriteError(error, errorSize, "halfmove clock must be a number");
    return false;
  }
  if (count > 5 && !IsNumber(fields[5])) {
    WriteError(error, errorSize, "fullmove number must be a number");
    return false;
  }

  // Up to here only locals and the caller's outputs have been written, so the refusals above leave
  // the board as it was.
  PrepareEmptyBoard();
  PlacePieces(parsed);
  // Set before the check tests, so it stays true when one of them refuses the position and empties
  // the board.
  if (placed != nullptr) *placed = true;
  SetSideToMove(parsed.side);
  SetCastlingRights(parsed.rights);
  history.enPassantSquare[0] = parsed.enPassant;
  // The half-move clock counts toward the hundred-ply rule; beyond 100 it means the same as 100.
  int halfmoveClock = 0;
  // Digits are added only while the value is below 100: "57" gives 5, then 57, while "2500" stops
  // at 250 and is cut to 100 below. The value cannot pass 999, so a long field does not overflow.
  if (count > 4)
    for (int i = 0; i < fields[4].length && halfmoveClock < 100; ++i)
      halfmoveClock = halfmoveClock * 10 + (fields[4].text[i] - '0');
  // A clock of 57 is stored as -57, so after 43 more plies without a capture or pawn move
  // IsRepetitionOrFifty finds 43 + 57 = 100 and reports a draw.
  history.lastIrreversible[0] = static_cast<int16_t>(-(halfmoveClock < 100 ? halfmoveClock : 100));
  // The next MakeMove takes the key of the previous en passant file out by exclusive-or, so it has
  // to be in the key at ply 0. Otherwise that move would add it instead, and equal positions would
  // get different keys.
  if (parsed.enPassant != NoEnPassant)
    XorInto(history.hashKeys[0], keyTables.enPassantHashTable[FileOf(parsed.enPassant)]);

  // The side that has just moved must not be left in check.
  const uint8_t waiting = Opponent(parsed.side);
  // This works on the placed board: it asks whether the side to move already attacks the other
  // side's king.
  if (IsAttacked(position.kingSquare[waiting], parsed.side)) {
    PrepareEmptyBoard();
    WriteError(error, errorSize, "the side not to move (%s) is in check", ColourName(waiting));
    return false;
  }
  // No legal move sequence gives more than a double check.
  FindChecksAndPins();
  if (checks.checkCount > 2) {
    PrepareEmptyBoard();
    WriteError(error, errorSize, "the side to move is in check from more than two pieces");
    return false;
  }
  return true;
}

}  // namespace board
