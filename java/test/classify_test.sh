#!/usr/bin/env bash
# The classify command as a user meets it, one row per case: help and usage errors, image and
# model-directory errors named by their cause, the JDK lookup, a closed output, the build on
# first use and the checks skipped on a built tree. It runs the command on the given built
# tree and never installs a package or builds: the rows about the build step run a copy of
# the command in a stand-in tree whose scripts/deps and cmake are stubs.
#   classify_test.sh BUILD_DIR JAVA
set -uo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="$(cd "$1" && pwd)"
java="$2"
jdk="$(dirname "$(dirname "$(readlink -f "$java")")")"
scratch="$build/java/classify-test"
in="$scratch/in"

rm -rf "$scratch"
mkdir -p "$in/a-directory" "$scratch/bin"
"$java" -cp "$build/java/classes" com.tarvane.pellucor.classifytest.ClassifyInputs "$in" \
  || { echo "cannot write the test inputs"; exit 1; }
cp "$top/samples/beach.jpg" "$in/beach.jpg"
samples=$(find "$top/samples" -maxdepth 1 -type f | wc -l)

# Model directories: a good one (the test size), and copies each with one fault.
models="$scratch/models"
"$build/tools/make_fixture_models" "$models" || { echo "cannot write the fixture models"; exit 1; }
model_copy() { rm -rf "$scratch/$1" && cp -r "$models" "$scratch/$1" && echo "$scratch/$1"; }
missing_file=$(model_copy models-missing-file) && rm "$missing_file/Codebook.db"
unreadable_file=$(model_copy models-unreadable-file) && chmod 000 "$unreadable_file/thresholds.txt"
directory_file=$(model_copy models-directory-file) && rm "$directory_file/FaceDetectionModel.db" \
  && mkdir "$directory_file/FaceDetectionModel.db"
# A pre-classifier announcing zero rows: present and readable, but start-up fails on it.
invalid_file=$(model_copy models-invalid-file) && head -c 8 /dev/zero >"$invalid_file/ClassifierModel_pre.db"

# The command on the built tree, as the rows call it.
cat >"$scratch/bin/classify" <<EOF
#!/usr/bin/env bash
PELLUCOR_BUILD_DIR="$build" PELLUCOR_CLASSIFY_PREBUILT=1 exec "$top/scripts/classify" "\$@"
EOF
# A PATH with the tools the command uses but no java or javac.
nojdk="$scratch/path-without-jdk"
mkdir -p "$nojdk"
for tool in bash env dirname readlink mkdir rm mv cp cat find head tail id nproc; do
  ln -s "$(command -v "$tool")" "$nojdk/$tool"
done

# A stand-in tree for the build step: the real command, stub scripts/deps and cmake that say
# they ran, and a "build" that links the real artefacts in.
fake="$scratch/fake-tree"
mkdir -p "$fake/scripts" "$fake/cmake" "$fake/jni" "$fake/platform" "$fake/java" "$fake/tools" \
  "$fake/samples" "$scratch/stubs"
cp "$top/scripts/classify" "$fake/scripts/classify"
: >"$fake/CMakeLists.txt"
: >"$fake/jni/pipeline.cpp"
printf '#!/usr/bin/env bash\necho "stub: scripts/deps ran" >&2\n' >"$fake/scripts/deps"
cat >"$scratch/stubs/cmake" <<EOF
#!/usr/bin/env bash
if [ -n "\${STUB_BUILD_FAILS:-}" ]; then echo "stub: a compile error"; exit 1; fi
case "\$1" in
  -S) mkdir -p "\$4" && : >"\$4/CMakeCache.txt" ;;
  --build)
    mkdir -p "\$2/java" "\$2/tools"
    ln -sf "$build/libPellucor.so" "\$2/libPellucor.so"
    ln -sfn "$build/java/classes" "\$2/java/classes"
    : >"\$2/java/classes.stamp"
    ln -sf "$build/tools/make_fixture_models" "\$2/tools/make_fixture_models" ;;
esac
EOF
cat >"$scratch/bin/fake-classify" <<EOF
#!/usr/bin/env bash
PATH="$scratch/stubs:\$PATH" PELLUCOR_BUILD_DIR="$scratch/fake-build\${STUB_BUILD_FAILS:+-failing}" \
  exec "$fake/scripts/classify" "\$@"
EOF
chmod +x "$scratch/bin/classify" "$scratch/bin/fake-classify" "$fake/scripts/deps" "$scratch/stubs/cmake"
PATH="$scratch/bin:$PATH"

passed=0 failed=0 skipped=0
# row NAME EXIT CLASSIFIED EXPECTATIONS [VAR=VALUE...] COMMAND [ARG...]
# Runs the command in the inputs' directory. CLASSIFIED: how many images got their 26 labels.
# EXPECTATIONS: ';'-separated items "O REGEX" (a line of standard output matches the extended
# regular expression) or "E REGEX" (a line of standard error does); "!O REGEX" and "!E REGEX":
# no line does. No row may show a Java exception.
row() {
  local name="$1" want_exit="$2" want_classified="$3" expectations="$4"
  shift 4
  (cd "$in" && env "$@") >"$scratch/O" 2>"$scratch/E" </dev/null
  local got_exit=$? labels problems=() item negate stream regex
  labels=$(grep -cE '^  [a-z]+ +-?[0-9]+\.[0-9]{6}$' "$scratch/O")
  [ "$got_exit" = "$want_exit" ] || problems+=("exit status $got_exit, expected $want_exit")
  [ "$labels" = $((26 * want_classified)) ] \
    || problems+=("$labels label lines, expected $want_classified images of 26")
  IFS=';' read -ra items <<<"$expectations"
  for item in "${items[@]}" '!O (Exception|Error)(:|$)' '!E (Exception|Error)(:|$)' '!E ^\s+at '; do
    [ -n "$item" ] || continue
    negate=""
    if [ "${item:0:1}" = '!' ]; then negate=1; item="${item:1}"; fi
    stream="${item:0:1}" regex="${item:2}"
    if grep -qE -- "$regex" "$scratch/$stream"; then
      [ -z "$negate" ] || problems+=("$stream shows /$regex/")
    else
      [ -n "$negate" ] || problems+=("$stream lacks /$regex/")
    fi
  done
  if [ ${#problems[@]} -eq 0 ]; then
    passed=$((passed + 1))
    echo "ok      $name"
  else
    failed=$((failed + 1))
    echo "FAILED  $name"
    printf '          %s\n' "${problems[@]}"
    { sed 's/^/          O| /' "$scratch/O"; sed 's/^/          E| /' "$scratch/E"; } | head -n 60
  fi
}
skip() {
  skipped=$((skipped + 1))
  echo "skipped $1: $2"
}

bound="failed: exceeds the library's size bound \(at most 50 megapixels"
unreadable="not an image this command can read \(it reads JPEG, .*PNG"

#   name                                  exit images expectations / command
row "no image: the samples, fixture models" 0 "$samples" 'O ^Models: .*not trained;O ^Model version 1\.5\.1$;O ^  cat +;O ^  dog +;O ^  scenery +;O ^  vehicle +' \
  classify
row "--help"                                0 0 'O ^usage: scripts/classify \[--models DIR\];O --models=DIR;O ^Exit status;O ^  64 ' \
  classify --help
row "-h, after an image"                    0 0 'O ^usage: scripts/classify' \
  classify small.png -h
row "--models without a value"              64 0 'E ^classify: --models needs a directory;!O ^Models:' \
  classify --models
row "--models before an option"             64 0 'E ^classify: --models needs a directory;!O ^Models:' \
  classify --models --help-me small.png
row "an unknown option"                     64 0 'E ^classify: unknown option --colour;!O ^Models:' \
  classify --colour small.png
row "--models after the images"             0 2 "O ^Models: $models\$;O ^small\.png\$;O ^beach\.jpg\$" \
  classify small.png beach.jpg --models "$models"
row "--models=DIR"                          0 1 "O ^Models: $models\$" \
  classify --models="$models" small.png
row "-- ends the options"                   1 1 'O ^-dash\.png$;O ^--models$;O failed: no such file' \
  classify -- -dash.png --models
row "a missing file"                        1 0 'O ^missing\.jpg$;O ^  failed: no such file$' \
  classify missing.jpg
row "a directory"                           1 0 'O ^  failed: is a directory$' \
  classify a-directory
row "a text file named .png"                1 0 "O ^  failed: $unreadable" \
  classify text.png
row "a WebP file"                           1 0 "O ^  failed: $unreadable" \
  classify header.webp
row "a JPEG the library cannot decode"      1 0 'O ^  failed: not a decodable JPEG' \
  classify bogus.jpg
row "a PNG named .jpg goes by its bytes"    0 1 'O ^png-named\.jpg$' \
  classify png-named.jpg
row "every image of a batch reported"       1 2 'O ^small\.png$;O ^missing\.jpg$;O ^beach\.jpg$;O failed: no such file' \
  classify small.png missing.jpg beach.jpg
row "a 9:1 PNG panorama: the size bound"    1 1 "O ^wide-9to1\.png\$;O ^  $bound" \
  classify wide-9to1.png small.png
row "a 9:1 JPEG panorama: the size bound"   1 0 "O ^  $bound" \
  classify wide-9to1.jpg
row "a huge PNG under a small heap"         1 1 'O ^  failed: too large for the JVM heap \(6000 x 6000 pixels' \
  JAVA_TOOL_OPTIONS=-Xmx48m classify huge-grey.png small.png
row "a model file missing"                  2 0 'E ^classify: the model directory .* lacks Codebook\.db$;!O ^Models:' \
  classify --models "$missing_file" small.png
# chmod 000 does not stop root: there the row runs as nobody, when nobody can reach the tree.
as_user=()
if [ -r "$unreadable_file/thresholds.txt" ]; then
  as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
  "${as_user[@]}" test -r "$build/libPellucor.so" -a -r "$in/small.png" 2>/dev/null || as_user=()
fi
if [ -r "$unreadable_file/thresholds.txt" ] && [ ${#as_user[@]} -eq 0 ]; then
  skip "a model file unreadable" "this user reads any file, and no other user can reach the tree"
else
  row "a model file unreadable"             2 0 'E cannot read thresholds\.txt \(permission denied\)$;!O ^Models:' \
    "${as_user[@]}" classify --models "$unreadable_file" small.png
fi
row "a model file that is a directory"      2 0 'E cannot read FaceDetectionModel\.db \(a directory\)$' \
  classify --models "$directory_file" small.png
row "model files with invalid contents"     2 0 'E holds all nine model files, but the library could not start from them .*not valid models$' \
  classify --models "$invalid_file" small.png
row "--models /"                            2 0 'E ^classify: the model directory / holds none of the nine model files' \
  classify --models / small.png
row "--models naming no directory"          2 0 'E ^classify: the model directory .*/nowhere does not exist$' \
  classify --models "$scratch/nowhere" small.png
row "no JDK on PATH, no JAVA_HOME"          3 0 'E ^classify: needs a JDK .*scripts/deps installs one' \
  -u JAVA_HOME PATH="$nojdk" "$scratch/bin/classify" small.png
row "JAVA_HOME honoured"                    0 1 'O ^small\.png$' \
  JAVA_HOME="$jdk" PATH="$nojdk" "$scratch/bin/classify" small.png
row "JAVA_HOME without a JDK"               3 0 'E ^classify: JAVA_HOME is .* holds no bin/java' \
  JAVA_HOME="$scratch" PATH="$nojdk" "$scratch/bin/classify" small.png
row "output closed (| head): stops"         141 0 '' \
  bash -c 'classify small.png small.png small.png small.png | head -n 1 >/dev/null; exit "${PIPESTATUS[0]}"'
row "first use: one line, then builds"      0 1 'E ^classify: builds on first use;E ^stub: scripts/deps ran$' \
  fake-classify small.png
row "a built tree: the checks skipped"      0 1 '!E ^classify:;!E ^stub:' \
  fake-classify small.png
row "a source changed: checked again"       0 1 'E ^classify: sources or packages changed;E ^stub: scripts/deps ran$' \
  bash -c "touch '$fake/jni/pipeline.cpp' && fake-classify small.png"
row "the build fails: where its log is"     3 0 'E ^classify: builds on first use;E ^classify: the build failed, see its log: .*/classify-build\.log$' \
  STUB_BUILD_FAILS=1 fake-classify small.png

echo "$passed passed, $failed failed, $skipped skipped"
[ "$failed" -eq 0 ] && [ "$passed" -gt 0 ]
