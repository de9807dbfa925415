/*
 * Writes a move as text in two forms: a framed eight-byte form and a plain coordinate form that
 * needs nothing but the move. The framed form takes the mover's glyph and the engine's side from a
 * small source record, which is read while the mover still stands on its from-square. Tables built
 * at compile time turn squares and promotion codes into characters, so an ordinary move is put
 * together as one 64-bit word.
 */
#include "board/notation.h"

#include <bit>
#include <cstdint>
#include <cstring>

#include "board/board.h"
#include "board/make_move.h"

namespace board {

namespace {
// Tests type bits instead of comparing whole codes, so the colour bit makes no difference to the
// letter.
constexpr char PromotionLetter(PieceCode promotion) {
  if (promotion & Queen) return 'q';
  if (promotion & Rook) return 'r';
  if (promotion & Bishop) return 'b';
  if (promotion & Knight) return 'n';
  return ' ';
}
// Letters of promotion codes (' ' for none), and the file and rank characters of every square
// number a Square can hold below 256.
struct TextTables {
  char promotion[256];
  uint16_t square[256];  // file character in the low byte, rank character in the high one
};

constexpr TextTables MakeTextTables() {
  TextTables t{};
  for (int code = 0; code < 256; ++code) t.promotion[code] = PromotionLetter(static_cast<PieceCode>(code));
  for (int s = 0; s < 256; ++s) {
    const auto file = static_cast<uint8_t>(FileOf(static_cast<Square>(s)) + 96);
    const auto rank = static_cast<uint8_t>(RankOf(static_cast<Square>(s)) + '0');
    // For e2 the file gives 5 + 96 = 'e' (0x65) and the rank '2' (0x32), stored as 0x3265; a
    // little-endian store puts the 'e' first.
    t.square[s] = static_cast<uint16_t>(file | rank << 8);
  }
  return t;
}

constexpr TextTables textTables = MakeTextTables();
}  // namespace

Notation notation;

// Always writes six bytes. Without a promotion the text ends at out[4], and out[5] is a second
// terminator.
void WriteCoordinateText(const Move& m, char* out) {
  out[0] = static_cast<char>(FileOf(m.from) + 96);
  out[1] = static_cast<char>(RankOf(m.from) + '0');
  out[2] = static_cast<char>(FileOf(m.to) + 96);
  out[3] = static_cast<char>(RankOf(m.to) + '0');
  out[4] = m.promotion != 0 ? PromotionLetter(m.promotion) : '\0';
  out[5] = '\0';
}

// The mark belongs to whoever is to move at the time of the call, so a move made afterwards leaves
// it out of date.
char ComputeCaptureMark() {
  history.captureMark = CaptureMarkFor(position.sideToMove, notation.textSides);
  return history.captureMark;
}

void WriteMoveTextFrom(const Move& m, TextSource source, char* out) {
  const bool engineMoves = (source.sides & EngineMoves) != 0;
  if (m.kind & CastleShort) {
    // Each literal is seven characters and its terminator, hence the 8. The opponent has the other
    // colour, so with the engine Black its king starts on e1.
    std::memcpy(out, engineMoves ? "  0-0  " : ((source.sides & EngineIsBlack) ? " e1-g1 " : " e8-g8 "), 8);
    return;
  }
  if (m.kind & CastleLong) {
    std::memcpy(out, engineMoves ? " 0-0-0 " : ((source.sides & EngineIsBlack) ? " e1-c1 " : " e8-c8 "), 8);
    return;
  }
  const char capture = m.captured == 0 ? '-' : (source.sides & CaptureMarkX) ? 'x' : '-';
  // The OR reaches 256 as soon as either square does, so one test guards both lookups in the
  // 256-entry table. This branch writes the same layout byte by byte.
  if ((m.from | m.to) >= 256) {
    out[0] = source.glyph;
    out[1] = static_cast<char>(FileOf(m.from) + 96);
    out[2] = static_cast<char>(RankOf(m.from) + '0');
    out[3] = capture;
    out[4] = static_cast<char>(FileOf(m.to) + 96);
    out[5] = static_cast<char>(RankOf(m.to) + '0');
    out[6] = textTables.promotion[m.promotion];
    out[7] = '\0';
    return;
  }
  // The eight characters as one little-endian word, stored at once.
  static_assert(std::endian::native == std::endian::little);
  // Byte 0 is the glyph, 1-2 the from-square, 3 the mark, 4-5 the to-square, 6 the promotion
  // letter; byte 7 stays zero and ends the string. The uint8_t casts keep a negative char from
  // spreading its sign over the higher bytes.
  const uint64_t text = uint64_t{static_cast<uint8_t>(source.glyph)} | uint64_t{textTables.square[m.from]} << 8 |
                        uint64_t{static_cast<uint8_t>(capture)} << 24 | uint64_t{textTables.square[m.to]} << 32 |
                        uint64_t{static_cast<uint8_t>(textTables.promotion[m.promotion])} << 48;
  std::memcpy(out, &text, sizeof text);
}

void WriteMoveText(const Move& m, char* out) { WriteMoveTextFrom(m, ReadTextSource(m), out); }

}  // namespace board
