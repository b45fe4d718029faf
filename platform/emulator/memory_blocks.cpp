// DOS's memory blocks in conventional memory (INT 21h 48h, 49h, 4Ah): a chain
// of 16-byte control blocks from first_block to memory_top, each "M" (more
// follow) or "Z" (the last), with its owner's PSP (0: free) and its size in
// paragraphs. A chain that a program wrote over is reported as destroyed,
// never followed out of memory.
#include "platform/emulator/dos_machine.h"

namespace platform::emulator {

namespace {

struct Block {
  std::uint16_t seg;  // of the control block; the memory starts at seg + 1
  std::uint8_t type;
  std::uint16_t owner;
  std::uint16_t size;
};

Block read_block(const DosMachine& m, std::uint16_t seg) {
  return {seg, m.byte(seg, 0), m.word(seg, 1), m.word(seg, 3)};
}

void write_block(DosMachine& m, const Block& b) {
  m.set_byte(b.seg, 0, b.type);
  m.set_word(b.seg, 1, b.owner);
  m.set_word(b.seg, 3, b.size);
}

// The chain, or nullopt when it is broken.
std::optional<std::vector<Block>> chain(const DosMachine& m) {
  std::vector<Block> out;
  std::uint32_t seg = first_block;
  for (;;) {
    if (seg >= memory_top) return std::nullopt;
    const Block b = read_block(m, static_cast<std::uint16_t>(seg));
    if (b.type != 'M' && b.type != 'Z') return std::nullopt;
    if (seg + 1 + b.size > memory_top) return std::nullopt;
    out.push_back(b);
    if (b.type == 'Z') return out;
    seg += 1u + b.size;
  }
}

// Joins free blocks that follow one another.
void join_free(DosMachine& m) {
  auto blocks = chain(m);
  if (!blocks) return;
  for (std::size_t i = 0; i + 1 < blocks->size();) {
    Block& a = (*blocks)[i];
    const Block& b = (*blocks)[i + 1];
    if (a.owner == 0 && b.owner == 0) {
      a.size = static_cast<std::uint16_t>(a.size + 1 + b.size);
      a.type = b.type;
      write_block(m, a);
      blocks->erase(blocks->begin() + static_cast<long>(i) + 1);
    } else {
      ++i;
    }
  }
}

// Cuts block b to size paragraphs; the rest becomes a free block after it.
void split(DosMachine& m, Block& b, std::uint16_t size) {
  if (b.size <= size) return;
  const Block rest{static_cast<std::uint16_t>(b.seg + 1 + size), b.type, 0,
                   static_cast<std::uint16_t>(b.size - size - 1)};
  b.size = size;
  b.type = 'M';
  write_block(m, b);
  write_block(m, rest);
}

}  // namespace

void DosMachine::init_memory_blocks() {
  write_block(*this, {first_block, 'Z', 0, static_cast<std::uint16_t>(memory_top - first_block - 1)});
}

std::uint16_t DosMachine::allocate(std::uint16_t paragraphs, std::uint16_t owner,
                                   std::uint16_t& segment, std::uint16_t& largest) {
  join_free(*this);
  auto blocks = chain(*this);
  largest = 0;
  if (!blocks) return dos_error::blocks_destroyed;
  for (Block& b : *blocks) {
    if (b.owner != 0) continue;
    if (b.size >= paragraphs) {
      // A block that only just fits is taken whole: a control block
      // needs a paragraph of its own.
      if (b.size > paragraphs) split(*this, b, paragraphs);
      b.owner = owner;
      write_block(*this, b);
      segment = static_cast<std::uint16_t>(b.seg + 1);
      return 0;
    }
    largest = std::max(largest, b.size);
  }
  return dos_error::insufficient_memory;
}

std::uint16_t DosMachine::release(std::uint16_t segment) {
  auto blocks = chain(*this);
  if (!blocks) return dos_error::blocks_destroyed;
  for (Block& b : *blocks) {
    if (b.seg + 1 == segment) {
      b.owner = 0;
      write_block(*this, b);
      join_free(*this);
      return 0;
    }
  }
  return dos_error::invalid_block;
}

std::uint16_t DosMachine::resize(std::uint16_t segment, std::uint16_t paragraphs,
                                 std::uint16_t& largest) {
  auto blocks = chain(*this);
  if (!blocks) return dos_error::blocks_destroyed;
  for (std::size_t i = 0; i < blocks->size(); ++i) {
    Block& b = (*blocks)[i];
    if (b.seg + 1 != segment) continue;
    if (paragraphs <= b.size) {
      split(*this, b, paragraphs);
      join_free(*this);
      return 0;
    }
    std::uint32_t room = b.size;
    if (i + 1 < blocks->size() && (*blocks)[i + 1].owner == 0) {
      room += 1u + (*blocks)[i + 1].size;
    }
    if (room < paragraphs) {
      largest = static_cast<std::uint16_t>(room);
      return dos_error::insufficient_memory;
    }
    const Block& next = (*blocks)[i + 1];
    b.size = static_cast<std::uint16_t>(room);
    b.type = next.type;
    write_block(*this, b);
    split(*this, b, paragraphs);
    return 0;
  }
  return dos_error::invalid_block;
}

void DosMachine::release_owned_by(std::uint16_t psp) {
  auto blocks = chain(*this);
  if (!blocks) return;
  for (Block& b : *blocks) {
    if (b.owner == psp) {
      b.owner = 0;
      write_block(*this, b);
    }
  }
  join_free(*this);
}

}  // namespace platform::emulator
