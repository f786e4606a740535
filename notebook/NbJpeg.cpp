// JPEG decoding over libjpeg-turbo: limits checked after the header, DCT
// scaling, CMYK conversion, EXIF orientation, truncation kept to what was there.
#include "notebook/NbJpeg.h"

#include "foundation/QVLimits.h"
#include "platform/ByteCursor.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio> // jpeglib.h needs FILE and size_t declared first
#include <cstring>
#include <string>

#include <jerror.h>
#include <jpeglib.h>

namespace {

using qvos::ByteCursor;

// libjpeg reports a fatal error by calling error_exit, which must not return
// (the library's own ends the process). Ours formats the message and jumps
// back into RunDecode. Warnings are counted, and the end of the data noted.
struct TJpegErrors {
  jpeg_error_mgr Manager; // first: libjpeg hands back a pointer to it
  std::jmp_buf Jump;
  char Message[JMSG_LENGTH_MAX] = {};
  bool DataEnded = false;
};

TJpegErrors &ErrorsOf(j_common_ptr info) {
  return *reinterpret_cast<TJpegErrors *>(info->err);
}

[[noreturn]] void ExitWithError(j_common_ptr info) {
  TJpegErrors &errors = ErrorsOf(info);
  (*info->err->format_message)(info, errors.Message);
  std::longjmp(errors.Jump, 1);
}

void NoteMessage(j_common_ptr info, int level) {
  if (level >= 0) return; // trace messages
  // The memory source reports the end of the data and then feeds an end
  // marker, so libjpeg goes on with zero coefficients (grey).
  if (info->err->msg_code == JWRN_JPEG_EOF) ErrorsOf(info).DataEnded = true;
  ++info->err->num_warnings;
}

// How an EXIF orientation maps an upright pixel (x, y) back to the stored
// one: swap x and y first, then mirror across and/or down the stored picture.
struct TOrientation {
  bool Swap, MirrorX, MirrorY;
};
constexpr TOrientation kOrientations[9] = {
    {false, false, false}, // (unused)
    {false, false, false}, // 1 top-left: as stored
    {false, true, false},  // 2 top-right: mirrored across
    {false, true, true},   // 3 bottom-right: turned half round
    {false, false, true},  // 4 bottom-left: mirrored down
    {true, false, false},  // 5 left-top: transposed
    {true, false, true},   // 6 right-top: shown turned a quarter clockwise
    {true, true, true},    // 7 right-bottom: transposed the other way
    {true, true, false},   // 8 left-bottom: shown turned a quarter anticlockwise
};

TNbPicture Upright(const TNbPicture &stored, int orientation) {
  const TOrientation turn = kOrientations[orientation];
  TNbPicture out;
  out.Width = turn.Swap ? stored.Height : stored.Width;
  out.Height = turn.Swap ? stored.Width : stored.Height;
  out.Rgb.resize(stored.Rgb.size());
  std::uint8_t *to = out.Rgb.data();
  for (int y = 0; y < out.Height; ++y) {
    for (int x = 0; x < out.Width; ++x, to += 3) {
      const int u = turn.Swap ? y : x, v = turn.Swap ? x : y;
      const int sx = turn.MirrorX ? stored.Width - 1 - u : u;
      const int sy = turn.MirrorY ? stored.Height - 1 - v : v;
      std::memcpy(to, &stored.Rgb[(std::size_t(sy) * stored.Width + sx) * 3], 3);
    }
  }
  return out;
}

// One decoding: what goes in, what comes out, and libjpeg's state. It lives
// in NbDecodeJpeg's frame, so that nothing RunDecode's longjmp passes over
// needs destroying; its destructor frees libjpeg's memory on every path.
struct TDecodeJob {
  std::string_view Bytes;
  int BoxWidth = 0, BoxHeight = 0;

  jpeg_decompress_struct Info{};
  TJpegErrors Errors;
  bool Created = false;

  int Orientation = 1;
  bool Cmyk = false, InvertedCmyk = false;
  std::string Refusal; // why a limit refused the picture
  TNbPicture Stored;   // as decoded, before turning upright

  TDecodeJob() = default;
  TDecodeJob(const TDecodeJob &) = delete;
  TDecodeJob &operator=(const TDecodeJob &) = delete;
  ~TDecodeJob() {
    if (Created) jpeg_destroy_decompress(&Info);
  }
};

std::string SizeText(std::uint64_t width, std::uint64_t height) {
  return std::to_string(width) + " x " + std::to_string(height);
}

// After the header: the orientation, the colour conversion and the scale,
// or a refusal. Plain C++ that calls nothing of libjpeg.
bool PlanDecode(TDecodeJob &job) {
  jpeg_decompress_struct &info = job.Info;
  for (jpeg_saved_marker_ptr m = info.marker_list; m; m = m->next) {
    const std::string_view payload(reinterpret_cast<const char *>(m->data), m->data_length);
    if (m->marker == JPEG_APP0 + 1 && payload.substr(0, 6) == std::string_view("Exif\0\0", 6)) {
      job.Orientation = NbExifOrientation(payload);
      break;
    }
  }
  const std::uint64_t width = info.image_width, height = info.image_height;
  if (width * height > std::uint64_t(kQVMaxPhotoPixels)) {
    job.Refusal = "Picture of " + SizeText(width, height) + " pixels is too large";
    return false;
  }
  switch (info.jpeg_color_space) {
  case JCS_GRAYSCALE:
  case JCS_YCbCr:
  case JCS_RGB:
    info.out_color_space = JCS_RGB;
    break;
  case JCS_CMYK:
  case JCS_YCCK:
    // libjpeg turns YCCK into CMYK; we turn CMYK into RGB.
    info.out_color_space = JCS_CMYK;
    job.Cmyk = true;
    // Adobe's programs store CMYK inverted and mark the file with their
    // APP14 segment; a file without it stores ink amounts as they are.
    job.InvertedCmyk = info.saw_Adobe_marker;
    break;
  default:
    job.Refusal = "JPEG colour space " + std::to_string(int(info.jpeg_color_space)) + " with " +
                  std::to_string(info.num_components) + " components is not supported";
    return false;
  }

  int denominator = 1;
  if (job.BoxWidth > 0 && job.BoxHeight > 0) {
    const bool swap = kOrientations[job.Orientation].Swap;
    const std::uint64_t uprightWidth = swap ? height : width, uprightHeight = swap ? width : height;
    const TNbSize fitted =
        NbFitSize(int(uprightWidth), int(uprightHeight), job.BoxWidth, job.BoxHeight);
    for (int candidate : {8, 4, 2}) {
      // libjpeg rounds a scaled side up, as here.
      if ((uprightWidth + candidate - 1) / candidate >= std::uint64_t(fitted.Width) &&
          (uprightHeight + candidate - 1) / candidate >= std::uint64_t(fitted.Height)) {
        denominator = candidate;
        break;
      }
    }
  }
  info.scale_num = 1;
  info.scale_denom = unsigned(denominator);
  return true;
}

// After jpeg_calc_output_dimensions: refuses a picture whose decoding would
// take more memory than the limit, and allocates the pixels otherwise.
bool ReservePixels(TDecodeJob &job) {
  jpeg_decompress_struct &info = job.Info;
  const std::uint64_t pixels = std::uint64_t(info.output_width) * info.output_height;
  std::uint64_t bytes = pixels * 3 * (job.Orientation != 1 ? 2 : 1);
  // Several scans (progressive, or one component per scan) make libjpeg
  // keep every coefficient of the whole picture until the last scan.
  if (info.progressive_mode || info.comps_in_scan < info.num_components) {
    for (int c = 0; c < info.num_components; ++c) {
      const jpeg_component_info &component = info.comp_info[c];
      bytes += (std::uint64_t(component.width_in_blocks) + component.h_samp_factor) *
               (std::uint64_t(component.height_in_blocks) + component.v_samp_factor) * DCTSIZE2 *
               sizeof(JCOEF);
    }
  }
  if (bytes > std::uint64_t(kQVMaxPhotoDecodeBytes)) {
    job.Refusal = "Picture of " + SizeText(info.image_width, info.image_height) + " pixels needs " +
                  std::to_string(bytes >> 20) + " MB to decode, more than " +
                  std::to_string(kQVMaxPhotoDecodeBytes >> 20) + " MB";
    return false;
  }
  job.Stored.Width = int(info.output_width);
  job.Stored.Height = int(info.output_height);
  job.Stored.Rgb.resize(pixels * 3);
  return true;
}

// Four ink amounts per pixel to RGB.
void CmykToRgb(const JSAMPLE *in, std::uint8_t *out, JDIMENSION width, bool inverted) {
  for (JDIMENSION x = 0; x < width; ++x, in += 4, out += 3) {
    unsigned c = in[0], m = in[1], y = in[2], k = in[3];
    if (!inverted) c = 255 - c, m = 255 - m, y = 255 - y, k = 255 - k;
    // Now 255 means no ink.
    out[0] = std::uint8_t((c * k + 127) / 255);
    out[1] = std::uint8_t((m * k + 127) / 255);
    out[2] = std::uint8_t((y * k + 127) / 255);
  }
}

constexpr int kRowBatch = 16;

// Runs libjpeg over the job; false when libjpeg failed (job.Errors.Message)
// or a limit refused the picture (job.Refusal). This frame holds the setjmp,
// so its own variables are all plain values, and the helpers it calls
// between libjpeg's calls return before libjpeg runs again.
bool RunDecode(TDecodeJob &job) {
  jpeg_decompress_struct &info = job.Info;
  info.err = jpeg_std_error(&job.Errors.Manager);
  job.Errors.Manager.error_exit = ExitWithError;
  job.Errors.Manager.emit_message = NoteMessage;
  if (setjmp(job.Errors.Jump)) return false;

  jpeg_create_decompress(&info);
  job.Created = true;
  info.mem->max_memory_to_use = long(kQVMaxPhotoDecodeBytes); // a second net under ours
  jpeg_mem_src(&info, reinterpret_cast<const unsigned char *>(job.Bytes.data()),
               static_cast<unsigned long>(job.Bytes.size()));
  jpeg_save_markers(&info, JPEG_APP0 + 1, 0xFFFF);
  jpeg_read_header(&info, TRUE);
  if (!PlanDecode(job)) return false;
  jpeg_calc_output_dimensions(&info);
  if (!ReservePixels(job)) return false;

  jpeg_start_decompress(&info);
  // A progressive picture is read whole before its first row: when its data
  // ended early, the rows still come, only coarser.
  const bool endedBeforeRows = job.Errors.DataEnded;
  const std::size_t stride = std::size_t(info.output_width) * 3;
  std::uint8_t *const pixels = job.Stored.Rgb.data();
  JSAMPARRAY cmykRows = nullptr;
  if (job.Cmyk)
    cmykRows = (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE,
                                         info.output_width * 4, kRowBatch);
  JSAMPROW rows[kRowBatch];
  while (info.output_scanline < info.output_height) {
    const JDIMENSION first = info.output_scanline;
    const JDIMENSION count = std::min<JDIMENSION>(kRowBatch, info.output_height - first);
    for (JDIMENSION i = 0; i < count; ++i)
      rows[i] = job.Cmyk ? cmykRows[i] : pixels + (first + i) * stride;
    const JDIMENSION got = jpeg_read_scanlines(&info, rows, count);
    if (job.Cmyk) {
      for (JDIMENSION i = 0; i < got; ++i)
        CmykToRgb(cmykRows[i], pixels + (first + i) * stride, info.output_width, job.InvertedCmyk);
    }
    // A sequential picture whose data ended: the rows from here on would be
    // grey; stop rather than decode a huge declared size of nothing.
    if (got == 0 || (job.Errors.DataEnded && !endedBeforeRows)) break;
  }
  const std::size_t done = info.output_scanline;
  std::memset(pixels + done * stride, 128, (info.output_height - done) * stride);
  jpeg_abort_decompress(&info); // no need to read on to the end marker
  return true;
}

} // namespace

bool NbIsJpeg(std::string_view bytes) {
  return bytes.size() >= 3 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
         static_cast<unsigned char>(bytes[1]) == 0xD8 &&
         static_cast<unsigned char>(bytes[2]) == 0xFF;
}

TNbPicture NbDecodeJpeg(std::string_view bytes, int boxWidth, int boxHeight) {
  if (!NbIsJpeg(bytes)) throw ENbPicture("Not a JPEG file");
  if (bytes.size() > kQVMaxPhotoFileSize)
    throw ENbPicture("JPEG file of " + std::to_string(bytes.size()) + " bytes is too large");
  TDecodeJob job;
  job.Bytes = bytes;
  job.BoxWidth = boxWidth;
  job.BoxHeight = boxHeight;
  if (!RunDecode(job))
    throw ENbPicture(job.Refusal.empty() ? std::string("JPEG: ") + job.Errors.Message
                                         : job.Refusal);
  TNbPicture picture =
      job.Orientation == 1 ? std::move(job.Stored) : Upright(job.Stored, job.Orientation);
  const bool swap = kOrientations[job.Orientation].Swap;
  picture.FullWidth = int(swap ? job.Info.image_height : job.Info.image_width);
  picture.FullHeight = int(swap ? job.Info.image_width : job.Info.image_height);
  return picture;
}

TNbPicture NbJpegThumbnail(std::string_view bytes, int width, int height, TColor background) {
  return NbMakeThumbnail(NbDecodeJpeg(bytes, width, height), width, height, background);
}

int NbExifOrientation(std::string_view app1) {
  if (app1.substr(0, 6) != std::string_view("Exif\0\0", 6)) return 1;
  const std::string_view tiff = app1.substr(6);
  // The TIFF header: byte order, 42, offset of the first image directory.
  const std::string_view order = tiff.substr(0, 2);
  if (order != "II" && order != "MM") return 1;
  ByteCursor cursor(tiff,
                    order == "MM" ? ByteCursor::Order::BigEndian : ByteCursor::Order::LittleEndian);
  cursor.Skip(2);
  if (cursor.U16() != 42) return 1;
  cursor.Seek(cursor.U32());
  const std::uint16_t count = cursor.U16();
  // Entries of 12 bytes: tag, type, count, then the value when it fits in
  // 4 bytes (a SHORT in the first two of them).
  for (std::uint16_t i = 0; i < count && cursor.Ok(); ++i) {
    const std::uint16_t tag = cursor.U16(), type = cursor.U16();
    const std::uint32_t values = cursor.U32();
    std::uint32_t value = 0;
    if (type == 3) { // SHORT
      value = cursor.U16();
      cursor.Skip(2);
    } else if (type == 4) { // LONG
      value = cursor.U32();
    } else {
      cursor.Skip(4);
    }
    if (tag == 0x0112 && cursor.Ok())
      return (values >= 1 && (type == 3 || type == 4) && value >= 1 && value <= 8) ? int(value) : 1;
  }
  return 1;
}
