package com.tarvane.pellucor.classifytest;

import java.awt.image.BufferedImage;
import java.io.BufferedOutputStream;
import java.io.ByteArrayOutputStream;
import java.io.DataOutputStream;
import java.io.File;
import java.io.FileOutputStream;
import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.util.Arrays;
import java.util.zip.CRC32;
import java.util.zip.Deflater;
import java.util.zip.DeflaterOutputStream;
import javax.imageio.ImageIO;

/**
 * Writes the input files of the classify command's test into one directory: small images
 * that classify, files that are no image this command reads, a JPEG the library cannot
 * decode, 9:1 panoramas (PNG and JPEG) over the library's size bound and a PNG too large for
 * a small JVM heap. Usage: ClassifyInputs DIRECTORY
 */
public final class ClassifyInputs {
  private ClassifyInputs() {}

  public static void main(String[] args) throws IOException {
    File dir = new File(args[0]);
    if (!dir.isDirectory() && !dir.mkdirs()) throw new IOException("cannot create " + dir);
    writePng(gradient(64, 48), new File(dir, "small.png"));
    writePng(gradient(64, 48), new File(dir, "-dash.png"));
    writePng(gradient(80, 60), new File(dir, "png-named.jpg"));
    writePng(gradient(2880, 320), new File(dir, "wide-9to1.png"));
    if (!ImageIO.write(gradient(2880, 320), "jpeg", new File(dir, "wide-9to1.jpg"))) {
      throw new IOException("no JPEG writer");
    }
    writeFlatGreyPng(new File(dir, "huge-grey.png"), 6000, 6000);
    write(new File(dir, "text.png"), "not an image\n".getBytes(StandardCharsets.US_ASCII));
    write(new File(dir, "header.webp"), concat(
        "RIFF".getBytes(StandardCharsets.US_ASCII), new byte[] {26, 0, 0, 0},
        "WEBPVP8 ".getBytes(StandardCharsets.US_ASCII), new byte[18]));
    write(new File(dir, "bogus.jpg"), concat(
        new byte[] {(byte) 0xff, (byte) 0xd8, (byte) 0xff, (byte) 0xe0},
        "the JPEG start marker, then no JPEG".getBytes(StandardCharsets.US_ASCII)));
  }

  static BufferedImage gradient(int width, int height) {
    BufferedImage image = new BufferedImage(width, height, BufferedImage.TYPE_INT_RGB);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        image.setRGB(x, y, ((x * 255 / width) << 16) | ((y * 255 / height) << 8) | ((x + y) & 0xff));
      }
    }
    return image;
  }

  static void writePng(BufferedImage image, File file) throws IOException {
    if (!ImageIO.write(image, "png", file)) throw new IOException("no PNG writer");
  }

  /** An 8-bit grey PNG of one value, streamed row by row: its pixels never are in memory. */
  static void writeFlatGreyPng(File file, int width, int height) throws IOException {
    ByteArrayOutputStream compressed = new ByteArrayOutputStream();
    Deflater deflater = new Deflater(Deflater.BEST_COMPRESSION);
    try (DeflaterOutputStream z = new DeflaterOutputStream(compressed, deflater)) {
      byte[] row = new byte[1 + width];  // filter type 0, then the pixels
      Arrays.fill(row, 1, row.length, (byte) 128);
      for (int y = 0; y < height; ++y) z.write(row);
    } finally {
      deflater.end();
    }
    ByteArrayOutputStream header = new ByteArrayOutputStream();
    DataOutputStream h = new DataOutputStream(header);
    h.writeInt(width);
    h.writeInt(height);
    h.write(new byte[] {8, 0, 0, 0, 0});  // bit depth 8, grey, deflate, no filter set, no interlace
    try (DataOutputStream out =
        new DataOutputStream(new BufferedOutputStream(new FileOutputStream(file)))) {
      out.write(new byte[] {(byte) 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'});
      writeChunk(out, "IHDR", header.toByteArray());
      writeChunk(out, "IDAT", compressed.toByteArray());
      writeChunk(out, "IEND", new byte[0]);
    }
  }

  static void writeChunk(DataOutputStream out, String type, byte[] data) throws IOException {
    byte[] typeBytes = type.getBytes(StandardCharsets.US_ASCII);
    CRC32 crc = new CRC32();
    crc.update(typeBytes);
    crc.update(data);
    out.writeInt(data.length);
    out.write(typeBytes);
    out.write(data);
    out.writeInt((int) crc.getValue());
  }

  static byte[] concat(byte[]... parts) {
    ByteArrayOutputStream all = new ByteArrayOutputStream();
    for (byte[] p : parts) all.writeBytes(p);
    return all.toByteArray();
  }

  static void write(File file, byte[] bytes) throws IOException {
    Files.write(file.toPath(), bytes);
  }
}
