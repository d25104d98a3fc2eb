package com.tarvane.pellucor.classify;

import com.tarvane.android.vision.imageclassification.Ternavox;
import java.awt.image.BufferedImage;
import java.io.IOException;
import java.io.InputStream;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.Iterator;
import java.util.LinkedHashSet;
import java.util.Locale;
import java.util.Set;
import java.util.TreeSet;
import javax.imageio.ImageIO;
import javax.imageio.ImageReader;
import javax.imageio.stream.ImageInputStream;

/**
 * One image through the library as an application passes it: a JPEG file (by its leading
 * bytes) by path to the library's JPEG decoder, any other format that ImageIO reads decoded
 * here full-size and passed as B, G, R pixels. Every failure comes back as its cause in words.
 */
final class ImageFile {
  private ImageFile() {}

  /** The 26 labels and confidences of an image, or why it has none. */
  static final class Outcome {
    final String[] result;
    final String failure;

    private Outcome(String[] result, String failure) {
      this.result = result;
      this.failure = failure;
    }

    static Outcome failed(String failure) {
      return new Outcome(null, failure);
    }
  }

  /** Java's arrays are indexed by int, and the VM refuses the last few lengths. */
  private static final long MAX_ARRAY_LENGTH = Integer.MAX_VALUE - 8;

  static Outcome classify(String name) {
    Path path;
    try {
      path = Paths.get(name);
    } catch (RuntimeException e) {
      return Outcome.failed("not a usable file name (" + Failures.reason(e) + ")");
    }
    if (!Files.exists(path)) return Outcome.failed("no such file");
    if (Files.isDirectory(path)) return Outcome.failed("is a directory");
    if (!Files.isRegularFile(path)) return Outcome.failed("not a regular file");
    byte[] head;
    try (InputStream in = Files.newInputStream(path)) {
      head = in.readNBytes(3);
    } catch (IOException e) {
      return Outcome.failed("cannot be read (" + Failures.reason(e) + ")");
    }
    return isJpeg(head) ? classifyJpeg(name, path) : classifyPixels(path);
  }

  private static boolean isJpeg(byte[] head) {
    return head.length == 3 && (head[0] & 0xff) == 0xff && (head[1] & 0xff) == 0xd8
        && (head[2] & 0xff) == 0xff;
  }

  private static Outcome classifyJpeg(String name, Path path) {
    String[] result = new String[Ternavox.RESULT_LENGTH];
    int status = Ternavox.VQProcessJpeg(result, name);
    if (status == 0) return new Outcome(result, null);
    if (status == 4) return Outcome.failed("not a decodable JPEG: the library's JPEG decoder cannot read it");
    if (status == 3 && jpegExceedsSizeBound(path)) return Outcome.failed(SizeBound.DESCRIPTION);
    return Outcome.failed(describeStatus(status));
  }

  private static boolean jpegExceedsSizeBound(Path path) {
    try (ImageInputStream in = ImageIO.createImageInputStream(path.toFile())) {
      Iterator<ImageReader> readers = ImageIO.getImageReadersByFormatName("jpeg");
      if (in == null || !readers.hasNext()) return false;
      ImageReader reader = readers.next();
      try {
        reader.setInput(in, true, true);
        return SizeBound.exceedsAsJpeg(reader.getWidth(0), reader.getHeight(0));
      } finally {
        reader.dispose();
      }
    } catch (IOException | RuntimeException e) {
      return false;  // sides unknown: the general message stands
    }
  }

  private static Outcome classifyPixels(Path path) {
    int width = 0;
    int height = 0;
    try (ImageInputStream in = ImageIO.createImageInputStream(path.toFile())) {
      Iterator<ImageReader> readers = in != null ? ImageIO.getImageReaders(in) : null;
      if (readers == null || !readers.hasNext()) {
        return Outcome.failed("not an image this command can read (it reads "
            + String.join(", ", readableFormats()) + ")");
      }
      ImageReader reader = readers.next();
      String format = formatName(reader.getFormatName());
      BufferedImage image;
      try {
        reader.setInput(in, true, true);
        width = reader.getWidth(0);
        height = reader.getHeight(0);
        // Pixels that cannot be one Java array are far over the library's bound anyway.
        if (3L * width * height > MAX_ARRAY_LENGTH) {
          return Outcome.failed(SizeBound.DESCRIPTION);
        }
        image = reader.read(0);
      } catch (IOException | RuntimeException e) {
        return Outcome.failed("not a decodable " + format + " image (" + Failures.reason(e) + ")");
      } finally {
        reader.dispose();
      }
      return classifyDecoded(image);
    } catch (OutOfMemoryError e) {
      if (SizeBound.exceeds(width, height)) return Outcome.failed(SizeBound.DESCRIPTION);
      return Outcome.failed(String.format(Locale.ROOT, "too large for the JVM heap (%d x %d pixels;"
          + " a larger heap: JAVA_TOOL_OPTIONS=-Xmx<size>)", width, height));
    } catch (IOException e) {
      return Outcome.failed("cannot be read (" + Failures.reason(e) + ")");
    }
  }

  private static Outcome classifyDecoded(BufferedImage image) {
    int width = image.getWidth();
    int height = image.getHeight();
    int[] argb = image.getRGB(0, 0, width, height, null, 0, width);
    byte[] bgr = new byte[3 * width * height];
    Ternavox.VQconvertARGBToBGR(bgr, argb, width, height);
    String[] result = new String[Ternavox.RESULT_LENGTH];
    int status = Ternavox.VQProcess(bgr, width, height, 3, result);
    if (status == 0) return new Outcome(result, null);
    if (status == 3 && SizeBound.exceeds(width, height)) return Outcome.failed(SizeBound.DESCRIPTION);
    return Outcome.failed(describeStatus(status));
  }

  private static String describeStatus(int status) {
    switch (status) {
      case 1:
        return "refused by the library (status 1: bad arguments, or a threshold file of the"
            + " models holds no values)";
      case 3:
        return "out of memory or a pipeline step failed (status 3)";
      default:
        return "failed with status " + status;
    }
  }

  /** The formats this command reads: JPEG through the library, the rest through ImageIO. */
  static Set<String> readableFormats() {
    Set<String> formats = new TreeSet<>();
    for (String name : ImageIO.getReaderFormatNames()) formats.add(formatName(name));
    formats.remove("JPEG");
    Set<String> ordered = new LinkedHashSet<>();
    ordered.add("JPEG");
    ordered.addAll(formats);
    return ordered;
  }

  private static String formatName(String name) {
    String upper = name.toUpperCase(Locale.ROOT);
    if (upper.equals("JPG")) return "JPEG";
    if (upper.equals("TIF")) return "TIFF";
    return upper;
  }
}
