/*
 * Obtains, extends and frees the memory pieces behind a decode's objects. The first piece shares
 * one allocation with the arena itself; later ones form a linked list that is walked when the last
 * reference goes.
 */
#include "protocol/common/DecodeArena.h"

#include <algorithm>

namespace qkl {
namespace {

// Rounded up so that the first object starts aligned: with an alignment of 16, 72 bytes become 80.
constexpr size_t kHeader = (sizeof(DecodeArena) + alignof(std::max_align_t) - 1) & ~(alignof(std::max_align_t) - 1);

}  // namespace

DecodeArena* DecodeArena::create(size_t firstPiece) {
  char* memory = static_cast<char*>(::operator new(kHeader + firstPiece));
  auto* arena = new (memory) DecodeArena(memory + kHeader, memory + kHeader + firstPiece,
                                         std::min(firstPiece * 2, kMaxPiece));
  arena->firstSize_ = firstPiece;
  QKL_ARENA_POISON(memory + kHeader, firstPiece);
  return arena;
}

void DecodeArena::grow(size_t size) {
  constexpr size_t kPieceHeader = (sizeof(Piece) + kAlign - 1) & ~(kAlign - 1);
  // A request larger than the planned piece gets a piece of its own size; what was left of the
  // previous piece is not used again.
  const size_t bytes = std::max(nextPiece_, size);
  char* memory = static_cast<char*>(::operator new(kPieceHeader + bytes));
  auto* piece = new (memory) Piece{pieces_, bytes};
  pieces_ = piece;
  cursor_ = memory + kPieceHeader;
  end_ = cursor_ + bytes;
  QKL_ARENA_POISON(cursor_, bytes);
  nextPiece_ = std::min(nextPiece_ * 2, kMaxPiece);
}

void DecodeArena::destroy(DecodeArena* arena) noexcept {
  Piece* piece = arena->pieces_;
  while (piece != nullptr) {
    // The link lives inside the piece, so it is read before the piece is freed.
    Piece* next = piece->next;
    QKL_ARENA_UNPOISON(reinterpret_cast<char*>(piece) + ((sizeof(Piece) + kAlign - 1) & ~(kAlign - 1)), piece->size);
    ::operator delete(piece);
    piece = next;
  }
  char* memory = reinterpret_cast<char*>(arena);
  // The size must be read before the destructor ends the arena's life.
  QKL_ARENA_UNPOISON(memory + kHeader, arena->firstSize_);
  arena->~DecodeArena();
  ::operator delete(memory);
}

DecodeArena* DecodeSession::arena() {
  // An input of 300 bytes gets 1024, 5000 gets 10000 and 10000 gets 16384.
  if (arena_ == nullptr) {
    // Objects take more room than their bytes on the wire; twice the input covers a request or
    // reply envelope in one piece, and a long list grows by further pieces.
    arena_ = DecodeArena::create(std::clamp<size_t>(inputSize_ * 2, 1024, 16 * 1024));
  }
  return arena_;
}

}  // namespace qkl
