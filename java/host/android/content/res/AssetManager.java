package android.content.res;

/**
 * Host stand-in for the application's asset manager: its assets are the files under one
 * directory on disk. The native side finds the directory through the field below.
 */
public final class AssetManager {
  private final String directory;

  public AssetManager(String directory) {
    this.directory = directory;
  }

  public String getDirectory() {
    return directory;
  }

  /** How many times the native side has listed a directory of these assets. */
  public native int directoryListings();
}
