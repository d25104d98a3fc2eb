#include "host/model_startup.h"

#include <android/log.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "host/asset_byte_source.h"
#include "host/c_numeric_locale.h"
#include "host/threshold_vectors.h"
#include "model_store.h"
#include "sys_proc_models.h"

unsigned char m_bInitialized = 0;
pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;

namespace {

enum class ModelFile {
  Thresholds,
  ThresholdsSecond,
  PetThresholds,
  PreThresholds,
  Classifier,
  PreClassifier,
  Codebook,
  Reduction,
  FaceModel,
  None,
};

constexpr int kModelFileCount = 9;

struct KnownFile {
  const char* name;
  ModelFile kind;
};

// Names compared as exact, case-sensitive strings.
constexpr KnownFile kKnownFiles[kModelFileCount] = {
    {"thresholds.txt", ModelFile::Thresholds},
    {"thresholds_second.txt", ModelFile::ThresholdsSecond},
    {"thresholds_for_pet.txt", ModelFile::PetThresholds},
    {"threshold_pre.txt", ModelFile::PreThresholds},
    {"ClassifierModel.db", ModelFile::Classifier},
    {"ClassifierModel_pre.db", ModelFile::PreClassifier},
    {"Codebook.db", ModelFile::Codebook},
    {"DimensionReduction.db", ModelFile::Reduction},
    {"FaceDetectionModel.db", ModelFile::FaceModel},
};

// Asset paths live in a buffer of 100 characters written with a limit of 99: longer paths
// are cut to their first 98 characters.
constexpr size_t kAssetPathBuffer = 100;
constexpr size_t kAssetPathLimit = 99;

ModelFile recognise(const char* name) {
  for (const KnownFile& f : kKnownFiles)
    if (std::strcmp(name, f.name) == 0) return f.kind;
  return ModelFile::None;
}

// An asset or asset directory, closed when the scope ends.
template <class Handle, void (*Close)(Handle*)>
class Scoped {
 public:
  explicit Scoped(Handle* h) : h_(h) {}
  ~Scoped() {
    if (h_ != nullptr) Close(h_);
  }
  Handle* get() const { return h_; }
  Scoped(const Scoped&) = delete;
  Scoped& operator=(const Scoped&) = delete;

 private:
  Handle* h_;
};
using OpenAsset = Scoped<AAsset, AAsset_close>;
using OpenDir = Scoped<AAssetDir, AAssetDir_close>;

// The buffers of one file; declared before the open asset so that the asset is closed first.
struct FileBuffers {
  std::vector<float> thresholds;
  MatrixFileContents matrix;
  ClassifierFileContents classifier;
  FaceBlobContents face;
};

// Reads one recognised file: the first-pass thresholds and the matrix, classifier and face files
// into the buffers, the other threshold texts straight into the vector each refills.
ModelFileStatus readModelFile(ModelFile kind, ByteSource& source, FileBuffers& b) {
  switch (kind) {
    case ModelFile::Thresholds:
      // Parsed apart first: each start-up adds exactly one element.
      return readThresholdText(source, b.thresholds);
    case ModelFile::ThresholdsSecond:
      return readThresholdText(source, m_fThresholds_second);
    case ModelFile::PetThresholds:
      return readThresholdText(source, m_fConfidence);
    case ModelFile::PreThresholds:
      return readThresholdText(source, m_fThresholds_pre);
    case ModelFile::Classifier:
    case ModelFile::PreClassifier:
      return readClassifierFile(source, b.classifier);
    case ModelFile::Codebook:
    case ModelFile::Reduction:
      return readMatrixFile(source, b.matrix);
    case ModelFile::FaceModel:
      return readFaceBlob(source, b.face);
    case ModelFile::None:
      break;
  }
  return MODEL_FILE_OK;
}

// Hands a file that was read to its target: the threshold vectors or a loader of the store.
int handOver(ModelFile kind, FileBuffers& b) {
  switch (kind) {
    case ModelFile::Thresholds:
      m_fThresholds.push_back(std::move(b.thresholds));
      return TERNAVOX_OK;
    case ModelFile::PreThresholds:
      loadPreClassifierThreshold(m_fThresholds_pre);
      return TERNAVOX_OK;
    case ModelFile::Classifier:
      return loadClassifierFile(b.classifier.rows, b.classifier.cols, b.classifier.weights.get(),
                                b.classifier.n, b.classifier.bias.get())
                 ? TERNAVOX_OK
                 : TERNAVOX_MODELS_UNAVAILABLE;
    case ModelFile::PreClassifier:
      if (loadPreClassifierFile(b.classifier.rows, b.classifier.cols, b.classifier.weights.get(),
                                b.classifier.n, b.classifier.bias.get()))
        return TERNAVOX_OK;
      __android_log_print(ANDROID_LOG_INFO, "ICNative", "Asset_Read failed");
      return TERNAVOX_MODELS_UNAVAILABLE;
    case ModelFile::Codebook:
      return loadCodebook(b.matrix.rows, b.matrix.cols, b.matrix.data.get())
                 ? TERNAVOX_OK
                 : TERNAVOX_MODELS_UNAVAILABLE;
    case ModelFile::Reduction:
      return loadReducerMatrix(b.matrix.rows, b.matrix.cols, b.matrix.data.get())
                 ? TERNAVOX_OK
                 : TERNAVOX_MODELS_UNAVAILABLE;
    case ModelFile::FaceModel:
      return loadFaceModel(b.face.length, b.face.bytes.get()) ? TERNAVOX_OK
                                                              : TERNAVOX_MODELS_UNAVAILABLE;
    default:
      return TERNAVOX_OK;
  }
}

// Reads one recognised file and hands it to its target.
int loadModelFile(AAssetManager* manager, const char* path, ModelFile kind) {
  // The vector a file refills is emptied before the file is opened.
  if (kind == ModelFile::ThresholdsSecond) m_fThresholds_second.clear();
  if (kind == ModelFile::PetThresholds) m_fConfidence.clear();
  if (kind == ModelFile::PreThresholds) m_fThresholds_pre.clear();

  FileBuffers buffers;
  OpenAsset asset(AAssetManager_open(manager, path, AASSET_MODE_STREAMING));
  if (asset.get() == nullptr) return TERNAVOX_MODELS_UNAVAILABLE;
  AssetByteSource source(asset.get());
  const ModelFileStatus read = readModelFile(kind, source, buffers);
  if (read != MODEL_FILE_OK) return startupStatusOf(read);
  return handOver(kind, buffers);
}

}  // namespace

int startupStatusOf(ModelFileStatus status) {
  switch (status) {
    case MODEL_FILE_OK:
      return TERNAVOX_OK;
    case MODEL_FILE_INVALID:
      return TERNAVOX_MODELS_UNAVAILABLE;
    case MODEL_FILE_NO_MEMORY:
      return TERNAVOX_NO_MEMORY_OR_STEP_FAILED;
  }
  return TERNAVOX_MODELS_UNAVAILABLE;  // no reader gives another value
}

int loadModelDirectory(AAssetManager* manager, const char* directory) {
  if (manager == nullptr || directory == nullptr) return TERNAVOX_MODELS_UNAVAILABLE;
  // The threshold texts are read with strtod.
  const CNumericLocale cLocale;
  OpenDir dir(AAssetManager_openDir(manager, directory));
  if (dir.get() == nullptr) return TERNAVOX_MODELS_UNAVAILABLE;
  int loaded = 0;
  while (const char* name = AAssetDir_getNextFileName(dir.get())) {
    char path[kAssetPathBuffer];
    std::snprintf(path, kAssetPathLimit, "%s/%s", directory, name);
    const ModelFile kind = recognise(name);
    if (kind == ModelFile::None) continue;
    const int status = loadModelFile(manager, path, kind);
    if (status != TERNAVOX_OK) return status;
    ++loaded;
  }
  if (loaded != kModelFileCount) return TERNAVOX_MODELS_UNAVAILABLE;
  // Initialised only with a store the pipeline accepts: shapes that fit each other and the
  // three pre-classifier thresholds it reads.
  return modelStoreShapesFit() ? TERNAVOX_OK : TERNAVOX_MODELS_UNAVAILABLE;
}
