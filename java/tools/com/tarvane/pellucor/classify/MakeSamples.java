package com.tarvane.pellucor.classify;

import java.awt.BasicStroke;
import java.awt.Color;
import java.awt.GradientPaint;
import java.awt.Graphics2D;
import java.awt.RenderingHints;
import java.awt.geom.Ellipse2D;
import java.awt.image.BufferedImage;
import java.io.File;
import java.io.IOException;
import java.util.Random;
import javax.imageio.ImageIO;

/**
 * Draws the small sample images the classify command runs on when given none: a beach, a
 * street of buildings at night (PNG, so it takes the pixel path), a drawn face and a grey
 * still life. Deterministic. Usage: MakeSamples DIRECTORY
 */
public final class MakeSamples {
  private MakeSamples() {}

  public static void main(String[] args) throws IOException {
    File dir = new File(args.length > 0 ? args[0] : "samples");
    if (!dir.isDirectory() && !dir.mkdirs()) throw new IOException("cannot create " + dir);
    write(beach(), new File(dir, "beach.jpg"), "jpeg");
    write(nightStreet(), new File(dir, "night-street.png"), "png");
    write(face(), new File(dir, "face.jpg"), "jpeg");
    write(stillLife(), new File(dir, "still-life.jpg"), "jpeg");
  }

  static void write(BufferedImage image, File file, String format) throws IOException {
    if (!ImageIO.write(image, format, file)) throw new IOException("no writer for " + format);
  }

  static Graphics2D canvas(BufferedImage image) {
    Graphics2D g = image.createGraphics();
    g.setRenderingHint(RenderingHints.KEY_ANTIALIASING, RenderingHints.VALUE_ANTIALIAS_ON);
    return g;
  }

  static BufferedImage beach() {
    BufferedImage image = new BufferedImage(480, 320, BufferedImage.TYPE_3BYTE_BGR);
    Graphics2D g = canvas(image);
    g.setPaint(new GradientPaint(0, 0, new Color(70, 130, 210), 0, 150, new Color(190, 220, 245)));
    g.fillRect(0, 0, 480, 150);
    g.setPaint(new GradientPaint(0, 150, new Color(20, 90, 150), 0, 220, new Color(60, 150, 180)));
    g.fillRect(0, 150, 480, 70);
    g.setPaint(new GradientPaint(0, 220, new Color(225, 205, 160), 0, 320, new Color(200, 170, 120)));
    g.fillRect(0, 220, 480, 100);
    g.setColor(new Color(255, 250, 225));
    g.fill(new Ellipse2D.Double(360, 30, 50, 50));
    Random r = new Random(1);
    g.setColor(new Color(235, 245, 250));
    for (int i = 0; i < 40; ++i) g.drawLine(r.nextInt(480), 160 + r.nextInt(55), r.nextInt(480), 160 + r.nextInt(55));
    g.dispose();
    return image;
  }

  static BufferedImage nightStreet() {
    BufferedImage image = new BufferedImage(400, 300, BufferedImage.TYPE_INT_ARGB);
    Graphics2D g = canvas(image);
    g.setColor(new Color(10, 12, 30));
    g.fillRect(0, 0, 400, 300);
    Random r = new Random(2);
    for (int x = 0; x < 400; x += 45 + r.nextInt(20)) {
      int top = 60 + r.nextInt(120);
      g.setColor(new Color(30 + r.nextInt(20), 30 + r.nextInt(20), 45 + r.nextInt(20)));
      g.fillRect(x, top, 40, 300 - top);
      for (int y = top + 8; y < 250; y += 14)
        for (int wx = x + 5; wx < x + 35; wx += 10)
          if (r.nextInt(3) > 0) {
            g.setColor(new Color(240, 200 + r.nextInt(50), 90));
            g.fillRect(wx, y, 5, 7);
          }
    }
    g.setColor(new Color(60, 60, 65));
    g.fillRect(0, 250, 400, 50);
    g.setColor(new Color(230, 230, 150));
    g.setStroke(new BasicStroke(3));
    for (int x = 0; x < 400; x += 40) g.drawLine(x, 275, x + 20, 275);
    g.dispose();
    return image;
  }

  static BufferedImage face() {
    BufferedImage image = new BufferedImage(320, 400, BufferedImage.TYPE_3BYTE_BGR);
    Graphics2D g = canvas(image);
    g.setPaint(new GradientPaint(0, 0, new Color(120, 140, 160), 0, 400, new Color(80, 90, 110)));
    g.fillRect(0, 0, 320, 400);
    g.setColor(new Color(60, 40, 30));
    g.fill(new Ellipse2D.Double(70, 50, 180, 150));
    g.setColor(new Color(225, 185, 155));
    g.fill(new Ellipse2D.Double(85, 80, 150, 200));
    g.setColor(new Color(40, 30, 30));
    g.fill(new Ellipse2D.Double(120, 150, 22, 14));
    g.fill(new Ellipse2D.Double(178, 150, 22, 14));
    g.setStroke(new BasicStroke(4));
    g.drawLine(115, 135, 145, 132);
    g.drawLine(175, 132, 205, 135);
    g.setColor(new Color(190, 140, 120));
    g.drawLine(160, 165, 152, 210);
    g.drawLine(152, 210, 166, 212);
    g.setColor(new Color(160, 70, 70));
    g.drawArc(130, 215, 60, 30, 200, 140);
    g.setColor(new Color(50, 70, 120));
    g.fillRect(60, 300, 200, 100);
    g.dispose();
    return image;
  }

  static BufferedImage stillLife() {
    BufferedImage image = new BufferedImage(360, 270, BufferedImage.TYPE_BYTE_GRAY);
    Graphics2D g = canvas(image);
    g.setPaint(new GradientPaint(0, 0, new Color(200, 200, 200), 360, 270, new Color(90, 90, 90)));
    g.fillRect(0, 0, 360, 270);
    g.setColor(new Color(120, 120, 120));
    g.fillRect(0, 190, 360, 80);
    g.setColor(new Color(60, 60, 60));
    g.fill(new Ellipse2D.Double(60, 120, 90, 90));
    g.setColor(new Color(170, 170, 170));
    g.fill(new Ellipse2D.Double(140, 100, 80, 110));
    g.setColor(new Color(30, 30, 30));
    g.fillRect(240, 70, 50, 140);
    g.setColor(new Color(230, 230, 230));
    g.fillRect(250, 85, 30, 40);
    g.dispose();
    return image;
  }
}
