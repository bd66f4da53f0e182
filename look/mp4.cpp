/*
 * Reads the one H.264 video track of an unfragmented MP4 held in memory into its timescale,
 * duration, picture size, avcC record and samples, each with offset, size, decode and presentation
 * time and key flag. boxes splits a range into typed bodies. read_mp4_video descends moov, trak,
 * mdia, minf and stbl with it, description_of reads the sample description, and samples_of joins
 * the size, chunk, time and key-frame tables; the single edit then shifts all times. Every field
 * is read through Cursor, which fails rather than reading past its bytes. Fragmented files,
 * several video tracks, several edits or an edit that hides frames come back as a refusal message.
 */
#include "look/mp4.h"

#include <algorithm>
#include <limits>
#include <optional>

namespace brusk::look {

namespace {

// Packs four characters with the first in the top byte, the order Cursor reads a box type in, so
// fourcc("moov") equals the type of a moov box as read.
constexpr std::uint32_t fourcc(const char (&s)[5]) {
  return std::uint32_t(std::uint8_t(s[0])) << 24 | std::uint32_t(std::uint8_t(s[1])) << 16 |
         std::uint32_t(std::uint8_t(s[2])) << 8 | std::uint32_t(std::uint8_t(s[3]));
}

std::string type_name(std::uint32_t type) {
  std::string s;
  for (int shift = 24; shift >= 0; shift -= 8) {
    const char c = char((type >> shift) & 0xff);
    s += c >= 0x20 && c < 0x7f ? c : '?';
  }
  return s;
}

using Refusal = std::unexpected<std::string>;

// Big-endian fields, each read checked against what is left.
class Cursor {
 public:
  explicit Cursor(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  std::size_t left() const { return bytes_.size() - pos_; }
  bool skip(std::size_t n) {
    if (n > left()) return false;
    pos_ += n;
    return true;
  }
  template <typename T>
  bool read(T& out) {
    if (sizeof(T) > left()) return false;
    std::uint64_t v = 0;
    // Bytes are taken most significant first into 64 bits and converted to T, so a signed T wraps:
    // bytes FF FF read as int16_t give -1.
    for (std::size_t i = 0; i < sizeof(T); ++i) v = v << 8 | bytes_[pos_ + i];
    out = T(v);
    pos_ += sizeof(T);
    return true;
  }
  std::span<const std::uint8_t> rest() const { return bytes_.subspan(pos_); }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t pos_ = 0;
};

// body holds the contents without the header and points into the caller's bytes, which must
// outlive every Box.
struct Box {
  std::uint32_t type = 0;
  std::span<const std::uint8_t> body;
};

// The boxes laid end to end in `bytes`. Inside a box every child must fit;
// at the top of the file (`top`) a last box whose size says "to the end", or
// that runs past it, ends the list instead: what lies after the movie may be
// cut or padded, and the sample checks catch frames that are missing.
std::expected<std::vector<Box>, std::string> boxes(std::span<const std::uint8_t> bytes, bool top,
                                                   bool tail_padding = false) {
  std::vector<Box> out;
  Cursor c(bytes);
  while (c.left() > 0) {
    if (c.left() < 8) {
      // tail_padding lets fewer than 8 trailing bytes after a child list pass, as description_of
      // needs for avc1's children; any other nested list refuses them.
      if (top || tail_padding) break;
      return Refusal("a box header is cut short");
    }
    const std::size_t start = bytes.size() - c.left();
    std::uint32_t size32 = 0, type = 0;
    c.read(size32);
    c.read(type);
    std::uint64_t size = size32;
    std::size_t header = 8;
    // A size field of 1 means a 64-bit size follows the type, making the header 16 bytes.
    if (size32 == 1) {
      if (!c.read(size)) {
        if (top) break;
        return Refusal("a box header is cut short");
      }
      header = 16;
    } else if (size32 == 0) {
      if (!top) return Refusal("box " + type_name(type) + " without a size inside another box");
      size = bytes.size() - start;
    }
    // A size below the header, 4 with an 8-byte header say, would leave a negative body, so it is
    // refused even at the top.
    if (size < header) return Refusal("box " + type_name(type) + " is smaller than its header");
    // Comparing with the bytes left from start avoids overflowing start + size. At the top a cut
    // last box is still listed with an empty body, so required finds it and read_mp4_video reports
    // moov as cut short.
    if (size > bytes.size() - start) {
      if (top) {
        out.push_back({type, {}});  // seen, but its contents are not there
        break;
      }
      return Refusal("box " + type_name(type) + " runs past its end");
    }
    out.push_back({type, bytes.subspan(start + header, std::size_t(size) - header)});
    c.skip(std::size_t(size) - header);
  }
  return out;
}

// The one box of `type` among `list`; none is nullopt, two are refused.
std::expected<std::optional<Box>, std::string> only(const std::vector<Box>& list, std::uint32_t type) {
  std::optional<Box> found;
  for (const Box& b : list) {
    if (b.type != type) continue;
    if (found) return Refusal("two " + type_name(type) + " boxes");
    found = b;
  }
  return found;
}

std::expected<Box, std::string> required(const std::vector<Box>& list, std::uint32_t type) {
  auto found = only(list, type);
  if (!found) return Refusal(found.error());
  if (!*found) return Refusal("no " + type_name(type) + " box");
  return **found;
}

// Version and flags of a full box.
bool full_box(Cursor& c, std::uint8_t& version) {
  // The flags are read and dropped; only the version, in the top byte, is kept.
  std::uint32_t vf = 0;
  if (!c.read(vf)) return false;
  version = std::uint8_t(vf >> 24);
  return true;
}

// An entry count followed by entries of `entry_bytes` each, all present.
bool counted(Cursor& c, std::size_t entry_bytes, std::uint32_t& count) {
  // The count is checked against the bytes left before any entry is read, so loops over the
  // entries can read without checks; dividing avoids overflowing count * entry_bytes.
  return c.read(count) && count <= c.left() / entry_bytes;
}

// A table of (count, value) runs over the samples, in order: `apply` gets
// each sample's index and value. False unless the counts add up to the
// samples exactly.
template <typename V, typename F>
bool each_run(Cursor& c, std::uint32_t entries, std::size_t samples, F apply) {
  std::size_t next = 0;
  for (std::uint32_t i = 0; i < entries; ++i) {
    std::uint32_t n = 0;
    V value{};
    // n is compared with samples - next rather than next + n with samples, which cannot overflow;
    // with 10 samples, runs of 4 and 6 pass, while 4 and 7 are refused at the second run.
    if (!c.read(n) || !c.read(value) || n > samples - next) return false;
    for (std::uint32_t k = 0; k < n; ++k) apply(next++, value);
  }
  return next == samples;
}

struct TimeHeader {
  std::uint32_t timescale = 0;
  std::optional<std::uint64_t> duration;  // none when unknown
};

// Serves both mdhd and mvhd. Version 0 holds 32-bit creation and modification times, skipped as 8
// bytes, then a 32-bit duration; version 1 holds 64-bit ones, skipped as 16, and a 64-bit
// duration. A duration of all one bits is read as unknown.
std::expected<TimeHeader, std::string> time_header(const Box& box) {
  Cursor c(box.body);
  std::uint8_t version = 0;
  TimeHeader h;
  bool ok = full_box(c, version);
  if (ok && version == 0) {
    std::uint32_t duration = 0;
    ok = c.skip(8) && c.read(h.timescale) && c.read(duration);
    if (duration != 0xffffffffu) h.duration = duration;
  } else if (ok && version == 1) {
    std::uint64_t duration = 0;
    ok = c.skip(16) && c.read(h.timescale) && c.read(duration);
    if (duration != ~std::uint64_t(0)) h.duration = duration;
  } else if (ok) {
    return Refusal(type_name(box.type) + " version " + std::to_string(version));
  }
  if (!ok) return Refusal(type_name(box.type) + " is cut short");
  // A zero timescale is refused because the edit check divides by mvhd's.
  if (h.timescale == 0) return Refusal(type_name(box.type) + " has a zero timescale");
  return h;
}

std::expected<std::uint32_t, std::string> handler_of(const std::vector<Box>& mdia) {
  auto hdlr = required(mdia, fourcc("hdlr"));
  if (!hdlr) return Refusal(hdlr.error());
  Cursor c(hdlr->body);
  std::uint8_t version = 0;
  std::uint32_t handler = 0;
  // After version and flags, 4 predefined bytes come before the handler type.
  if (!full_box(c, version) || !c.skip(4) || !c.read(handler)) return Refusal("hdlr is cut short");
  return handler;
}

// The one edit a plain file carries: where in the track presentation starts,
// and how long it lasts in the movie's timescale.
struct Edit {
  std::int64_t media_time = 0;
  std::uint64_t length = 0;
};

// No edts box, no elst inside it or an empty elst all mean no edit; more than one edit is refused.
std::expected<std::optional<Edit>, std::string> edit_of(const std::vector<Box>& trak) {
  auto edts = only(trak, fourcc("edts"));
  if (!edts) return Refusal(edts.error());
  if (!*edts) return std::optional<Edit>();
  auto inner = boxes((*edts)->body, false);
  if (!inner) return Refusal(inner.error());
  auto elst = only(*inner, fourcc("elst"));
  if (!elst) return Refusal(elst.error());
  if (!*elst) return std::optional<Edit>();
  Cursor c((*elst)->body);
  std::uint8_t version = 0;
  std::uint32_t count = 0;
  // Each entry is 12 bytes in version 0 (32-bit length and media time, two 16-bit rate halves) and
  // 20 in version 1 (64-bit length and media time).
  if (!full_box(c, version) || version > 1 || !counted(c, version == 1 ? 20 : 12, count))
    return Refusal("elst is cut short or of an unknown version");
  if (count == 0) return std::optional<Edit>();
  if (count > 1) return Refusal("an edit list of several edits");
  Edit e;
  std::int16_t rate = 0, fraction = 0;
  if (version == 1) {
    c.read(e.length);
    c.read(e.media_time);
  } else {
    std::uint32_t length = 0;
    std::int32_t media_time = 0;
    c.read(length);
    c.read(media_time);
    e.length = length;
    e.media_time = media_time;
  }
  c.read(rate);
  c.read(fraction);
  // A media time of -1 marks an empty edit, which delays the start; any negative one is refused.
  if (e.media_time < 0) return Refusal("an edit list that starts with an empty edit");
  if (rate != 1 || fraction != 0) return Refusal("an edit list that changes the rate");
  if (e.length == 0) return Refusal("an edit of no length");
  return std::optional<Edit>(e);
}

struct Description {
  std::uint32_t width = 0, height = 0;
  std::vector<std::uint8_t> avcc;
};

std::expected<Description, std::string> description_of(const Box& stsd) {
  Cursor c(stsd.body);
  std::uint8_t version = 0;
  std::uint32_t count = 0;
  if (!full_box(c, version) || !c.read(count)) return Refusal("stsd is cut short");
  if (count != 1) return Refusal("stsd with " + std::to_string(count) + " entries");
  auto entries = boxes(c.rest(), false);
  if (!entries) return Refusal(entries.error());
  if (entries->size() != 1) return Refusal("stsd's entry count does not match its entries");
  const Box& entry = entries->front();
  if (entry.type != fourcc("avc1")) return Refusal("the video is " + type_name(entry.type) + ", not avc1");
  // The visual sample entry's fixed part: reserved and reference index (8),
  // predefined and reserved (16), width and height, then resolution,
  // reserved, frame count, compressor name, depth and predefined (50).
  Cursor e(entry.body);
  std::uint16_t width = 0, height = 0;
  if (!e.skip(24) || !e.read(width) || !e.read(height) || !e.skip(50)) return Refusal("avc1 is cut short");
  if (width == 0 || height == 0) return Refusal("avc1 has no picture size");
  auto children = boxes(e.rest(), false, true);
  if (!children) return Refusal(children.error());
  auto avcc = required(*children, fourcc("avcC"));
  if (!avcc) return Refusal(avcc.error());
  // The avcC body is copied into the description, so the track does not point into the file's
  // bytes for it.
  if (avcc->body.size() < 7 || avcc->body[0] != 1) return Refusal("avcC is not a version 1 configuration record");
  return Description{width, height, {avcc->body.begin(), avcc->body.end()}};
}

std::expected<Box, std::string> table(const std::vector<Box>& stbl, std::uint32_t type) { return required(stbl, type); }

// The sample table: sizes, places, times and key frames of every sample.
std::expected<std::vector<Mp4Sample>, std::string> samples_of(const std::vector<Box>& stbl, std::size_t file_size,
                                                              std::vector<std::uint32_t>& deltas) {
  std::uint8_t version = 0;
  // Sizes.
  auto stsz = table(stbl, fourcc("stsz"));
  if (!stsz) return Refusal(stsz.error());
  Cursor sz(stsz->body);
  std::uint32_t fixed_size = 0, count = 0;
  if (!full_box(sz, version) || !sz.read(fixed_size) || !sz.read(count)) return Refusal("stsz is cut short");
  if (count == 0) return Refusal("a track without samples");
  // The count is bounded before the vector is made, so a large count in a small file cannot make a
  // large allocation.
  if (count > kMaxMp4Samples) return Refusal("more than " + std::to_string(kMaxMp4Samples) + " samples");
  // With fixed_size 0 one 32-bit size follows per sample; this check lets the loop below read them
  // unchecked.
  if (fixed_size == 0 && count > sz.left() / 4) return Refusal("stsz lists fewer sizes than samples");
  std::vector<Mp4Sample> samples(count);
  for (Mp4Sample& s : samples) {
    s.size = fixed_size;
    if (fixed_size == 0) sz.read(s.size);
    if (s.size == 0) return Refusal("a sample of no bytes");
    if (s.size > std::uint32_t(std::numeric_limits<std::int32_t>::max())) return Refusal("a sample of over 2 GiB");
  }

  // Chunks and the samples in each.
  auto stco = only(stbl, fourcc("stco"));
  auto co64 = only(stbl, fourcc("co64"));
  if (!stco) return Refusal(stco.error());
  if (!co64) return Refusal(co64.error());
  if (bool(*stco) == bool(*co64)) return Refusal("not exactly one chunk offset table");
  const bool wide = bool(*co64);
  Cursor co(wide ? (*co64)->body : (*stco)->body);
  std::uint32_t chunks = 0;
  if (!full_box(co, version) || !counted(co, wide ? 8 : 4, chunks)) return Refusal("the chunk offset table is cut short");
  auto stsc = table(stbl, fourcc("stsc"));
  if (!stsc) return Refusal(stsc.error());
  Cursor sc(stsc->body);
  std::uint32_t runs = 0;
  if (!full_box(sc, version) || !counted(sc, 12, runs)) return Refusal("stsc is cut short");
  if (runs == 0) return Refusal("stsc is empty");
  struct Run {
    std::uint32_t first_chunk, per_chunk;
  };
  std::vector<Run> chunk_runs(runs);
  // Runs must start at chunk 1, rise strictly, name chunks that exist, hold samples and use
  // description 1, the only one description_of accepts.
  for (std::uint32_t i = 0; i < runs; ++i) {
    std::uint32_t description = 0;
    sc.read(chunk_runs[i].first_chunk);
    sc.read(chunk_runs[i].per_chunk);
    sc.read(description);
    const std::uint32_t previous = i == 0 ? 0 : chunk_runs[i - 1].first_chunk;
    if (i == 0 ? chunk_runs[i].first_chunk != 1 : chunk_runs[i].first_chunk <= previous)
      return Refusal("stsc's chunk numbers are out of order");
    if (chunk_runs[i].first_chunk > chunks) return Refusal("stsc names a chunk that is not there");
    if (chunk_runs[i].per_chunk == 0) return Refusal("stsc has a chunk without samples");
    if (description != 1) return Refusal("stsc names another sample description");
  }
  std::size_t next = 0;
  std::size_t run = 0;
  for (std::uint32_t chunk = 1; chunk <= chunks; ++chunk) {
    while (run + 1 < chunk_runs.size() && chunk_runs[run + 1].first_chunk <= chunk) ++run;
    std::uint64_t at = 0;
    if (wide) {
      co.read(at);
    } else {
      std::uint32_t at32 = 0;
      co.read(at32);
      at = at32;
    }
    for (std::uint32_t k = 0; k < chunk_runs[run].per_chunk; ++k) {
      if (next == samples.size()) return Refusal("the chunks hold more samples than stsz lists");
      Mp4Sample& s = samples[next++];
      // at is checked first so file_size - at cannot wrap; samples in one chunk lie back to back,
      // each starting where the previous ended.
      if (at > file_size || s.size > file_size - at) return Refusal("a sample lies past the end of the file");
      s.offset = at;
      at += s.size;
    }
  }
  if (next != samples.size()) return Refusal("the chunks hold fewer samples than stsz lists");

  // Decode times.
  auto stts = table(stbl, fourcc("stts"));
  if (!stts) return Refusal(stts.error());
  Cursor ts(stts->body);
  std::uint32_t entries = 0;
  if (!full_box(ts, version) || !counted(ts, 8, entries)) return Refusal("stts is cut short");
  deltas.assign(count, 0);
  std::int64_t time = 0;
  // Each sample's decode time is the sum of the deltas before it, and presentation starts equal to
  // it: deltas 512, 512, 512 give times 0, 512, 1024.
  if (!each_run<std::uint32_t>(ts, entries, samples.size(), [&](std::size_t i, std::uint32_t delta) {
        samples[i].decode_time = samples[i].presentation_time = time;
        deltas[i] = delta;
        time += delta;  // at most 2^20 samples of under 2^32 each: no overflow
      }))
    return Refusal("stts does not time every sample once");

  // Presentation offsets, when frames are reordered. Either version's
  // offsets are read as signed, as FFmpeg's demuxer reads them.
  auto ctts = only(stbl, fourcc("ctts"));
  if (!ctts) return Refusal(ctts.error());
  if (*ctts) {
    Cursor ct((*ctts)->body);
    if (!full_box(ct, version) || !counted(ct, 8, entries)) return Refusal("ctts is cut short");
    // Adds each sample's offset to its presentation time; without ctts presentation stays equal to
    // decode time.
    if (!each_run<std::int32_t>(ct, entries, samples.size(),
                                [&](std::size_t i, std::int32_t offset) { samples[i].presentation_time += offset; }))
      return Refusal("ctts does not cover every sample once");
  }

  // Key frames; without the table every sample is one.
  auto stss = only(stbl, fourcc("stss"));
  if (!stss) return Refusal(stss.error());
  if (*stss) {
    Cursor ss((*stss)->body);
    if (!full_box(ss, version) || !counted(ss, 4, entries)) return Refusal("stss is cut short");
    if (entries == 0) return Refusal("stss lists no key frames");
    for (std::uint32_t i = 0; i < entries; ++i) {
      std::uint32_t number = 0;
      ss.read(number);
      if (number == 0 || number > samples.size()) return Refusal("stss names a sample that is not there");
      samples[number - 1].key = true;
    }
  } else {
    for (Mp4Sample& s : samples) s.key = true;
  }
  if (!samples.front().key) return Refusal("the first sample is not a key frame");
  return samples;
}

}  // namespace

std::expected<Mp4VideoTrack, std::string> read_mp4_video(std::span<const std::uint8_t> bytes) {
  auto top = boxes(bytes, true);
  if (!top) return Refusal(top.error());
  // A moof at the top or an mvex in moov both mark a fragmented file.
  if (std::any_of(top->begin(), top->end(), [](const Box& b) { return b.type == fourcc("moof"); }))
    return Refusal("a fragmented file");
  auto moov_box = required(*top, fourcc("moov"));
  if (!moov_box) return Refusal(moov_box.error());
  // An empty body means boxes found moov cut short at the end of the file.
  if (moov_box->body.empty()) return Refusal("moov is cut short");
  auto moov = boxes(moov_box->body, false);
  if (!moov) return Refusal(moov.error());
  auto mvex = only(*moov, fourcc("mvex"));
  if (!mvex) return Refusal(mvex.error());
  if (*mvex) return Refusal("a fragmented file");

  // The video track; a file with several is left to the full demuxer, which
  // chooses among them.
  std::optional<std::vector<Box>> video_trak, video_mdia;
  // Every trak is parsed and its handler read, so a malformed track of any kind refuses the file;
  // only tracks whose handler is vide are kept.
  for (const Box& b : *moov) {
    if (b.type != fourcc("trak")) continue;
    auto trak = boxes(b.body, false);
    if (!trak) return Refusal(trak.error());
    auto mdia_box = required(*trak, fourcc("mdia"));
    if (!mdia_box) return Refusal(mdia_box.error());
    auto mdia = boxes(mdia_box->body, false);
    if (!mdia) return Refusal(mdia.error());
    auto handler = handler_of(*mdia);
    if (!handler) return Refusal(handler.error());
    if (*handler != fourcc("vide")) continue;
    if (video_trak) return Refusal("more than one video track");
    video_trak = std::move(*trak);
    video_mdia = std::move(*mdia);
  }
  if (!video_trak) return Refusal("no video track");

  auto mdhd_box = required(*video_mdia, fourcc("mdhd"));
  if (!mdhd_box) return Refusal(mdhd_box.error());
  auto mdhd = time_header(*mdhd_box);
  if (!mdhd) return Refusal(mdhd.error());
  // Decoders count time in fractions of int.
  if (mdhd->timescale > std::uint32_t(std::numeric_limits<std::int32_t>::max()))
    return Refusal("mdhd's timescale is too large");
  auto minf_box = required(*video_mdia, fourcc("minf"));
  if (!minf_box) return Refusal(minf_box.error());
  auto minf = boxes(minf_box->body, false);
  if (!minf) return Refusal(minf.error());
  auto stbl_box = required(*minf, fourcc("stbl"));
  if (!stbl_box) return Refusal(stbl_box.error());
  auto stbl = boxes(stbl_box->body, false);
  if (!stbl) return Refusal(stbl.error());
  auto stsd = required(*stbl, fourcc("stsd"));
  if (!stsd) return Refusal(stsd.error());
  auto description = description_of(*stsd);
  if (!description) return Refusal(description.error());
  std::vector<std::uint32_t> deltas;
  auto samples = samples_of(*stbl, bytes.size(), deltas);
  if (!samples) return Refusal(samples.error());

  // The edit: frames move so that presentation starts at its media time. An
  // edit that would hide frames (before its start or after its end) is left
  // to the full demuxer, which drops them.
  auto edit = edit_of(*video_trak);
  if (!edit) return Refusal(edit.error());
  std::int64_t first = std::numeric_limits<std::int64_t>::max();
  std::int64_t last = std::numeric_limits<std::int64_t>::min();
  std::int64_t end = 0;
  // first and last are the smallest and largest presentation times; end is the latest presentation
  // time plus its delta, the duration's fallback.
  for (std::size_t i = 0; i < samples->size(); ++i) {
    const std::int64_t pts = (*samples)[i].presentation_time;
    first = std::min(first, pts);
    last = std::max(last, pts);
    end = std::max(end, pts + std::int64_t(deltas[i]));
  }
  std::int64_t shift = 0;
  if (*edit) {
    auto mvhd_box = required(*moov, fourcc("mvhd"));
    if (!mvhd_box) return Refusal(mvhd_box.error());
    auto mvhd = time_header(*mvhd_box);
    if (!mvhd) return Refusal(mvhd.error());
    shift = (*edit)->media_time;
    // The edit length is in the movie's timescale and is scaled to the track's with a 128-bit
    // product: length 1000 with mvhd at 1000 and mdhd at 90000 gives 90000.
    const unsigned __int128 edit_end =
        (unsigned __int128)(*edit)->length * mdhd->timescale / mvhd->timescale;  // in the track's timescale
    if (first < shift) return Refusal("the edit list hides the first frames");
    // last - shift is not negative here, as last >= first >= shift; a frame presented at or past
    // the edit's end is refused.
    if (std::uint64_t(last - shift) >= edit_end) return Refusal("the edit list cuts the last frames");
  } else if (first != 0) {
    return Refusal("presentation starts after 0 without an edit list");
  }
  for (Mp4Sample& s : *samples) {
    // Decode times can go negative: with the first frame presented at 1024 and an edit starting
    // there, sample 0 decodes at 0 - 1024 = -1024 while presenting at 0.
    s.decode_time -= shift;
    s.presentation_time -= shift;
  }

  Mp4VideoTrack track;
  track.timescale = mdhd->timescale;
  // mdhd's duration wins when known and above 0; otherwise end - shift, the end of the last
  // presented frame after the shift.
  track.duration = mdhd->duration && *mdhd->duration > 0 ? *mdhd->duration : std::uint64_t(end - shift);
  track.width = description->width;
  track.height = description->height;
  track.avcc = std::move(description->avcc);
  track.samples = std::move(*samples);
  return track;
}

}  // namespace brusk::look
