// libFuzzer target of the PROM file codec alone: any bytes as a file. The decoder must come back
// without a crash; reading in two pieces must give what reading at once gives; and a file it
// takes must write out (compressed or not) and read back to the same image and information.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "codec/codec.h"

using namespace codec;

// Freed memory is held back only briefly, so the run's memory stays flat.
extern "C" const char* __asan_default_options() { return "quarantine_size_mb=16"; }

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

bool SameShown(const Image& a, const Image& b) {
  if (a.CellWidth != b.CellWidth || a.cells.size() != b.cells.size()) return false;
  const uint8_t mask = a.CellWidth == 1 ? 0x0F : 0xFF;
  for (std::size_t i = 0; i < a.cells.size(); ++i)
    if ((a.cells[i] & mask) != (b.cells[i] & mask)) return false;
  return true;
}

bool SameInfo(const FileInfo& a, const FileInfo& b) {
  if (a.PromRevision != b.PromRevision || a.FileRevision != b.FileRevision || a.PrintLanguage != b.PrintLanguage ||
      a.CommentCount != b.CommentCount || a.FileComment.str() != b.FileComment.str() ||
      a.ExtraText4.str() != b.ExtraText4.str() || a.ExtraText5.str() != b.ExtraText5.str() ||
      a.HasChangeNotes != b.HasChangeNotes)
    return false;
  for (std::size_t k = 0; k < a.CommentTable.size(); ++k) {
    const auto &x = a.CommentTable[k], &y = b.CommentTable[k];
    if (x.Date.str() != y.Date.str() || x.Name.str() != y.Name.str() || x.Comment.str() != y.Comment.str())
      return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const Loaded whole = Decode(bytes, Image::Make("1FFF", 2, "FF"));

  const std::size_t cut = size ? data[size - 1] % (size + 1) : 0;
  Decoder pieces(Image::Make("1FFF", 2, "FF"));
  pieces.Feed(bytes.substr(0, cut));
  pieces.Feed(bytes.substr(cut));
  pieces.Finish();
  const Loaded& p = pieces.result();
  Check(p.refusal == whole.refusal && p.lines == whole.lines && p.unreadable == whole.unreadable &&
        p.outside == whole.outside && p.image.cells == whole.image.cells && SameInfo(p.info, whole.info));

  if (whole.refusal != Refusal::None) return 0;
  for (bool compress : {false, true}) {
    const Image& im = whole.image;
    const Loaded back = Decode(Encode(im, whole.info, 0, im.PromEnd, true, compress), Image::Make("0000", 1, "0"));
    Check(back.refusal == Refusal::None && back.unreadable == 0 && back.outside == 0);
    Check(back.image.PromEndText.str() == im.PromEndText.str() && back.image.ErasedText.str() == im.ErasedText.str());
    Check(SameShown(back.image, im) && SameInfo(back.info, whole.info));
  }
  return 0;
}
