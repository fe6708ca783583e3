#!/usr/bin/env bash
# A target finds the headers of the libraries it links, and no others: a probe that includes a
# header of a library it does not link fails to build. Each probe includes one header and is
# preprocessed with exactly the include folders and definitions its target would get from the one
# library it links (FLAGS_DIR/LIBRARY.flags, one per line), less the compiler's own folders
# (FLAGS_DIR/implicit.flags).
set -u
compiler=$1
flags_dir=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
# linked library, included header, whether it builds
cases=(
    "orv_versioncheck_core updater/services/net/HttpTransfer.h no"
    "orv_versioncheck_core updater/services/digest/StreamingDigest.h no"
    "orv_versioncheck_core updater/services/tasks/Operation.h no"
    "orv_versioncheck_core updater/services/signature/PackageSignature.h yes"
    "orv_versioncheck_core updater/versioncheck/OfferVerification.h yes"
    "orv_versioncheck updater/services/net/HttpTransfer.h yes"
    "orv_versioncheck updater/services/download/OrvVersionUpdateOperation.h no"
    "orv_failure_reason updater/services/net/CurlFailure.h no"
    "orv_http_transfer updater/services/net/HttpTransfer.h yes"
    "orv_http_transfer updater/services/tasks/Operation.h no"
    "orv_package_signature updater/services/signature/PackageVerdict.h yes"
    "orv_package_signature updater/services/digest/StreamingDigest.h no"
    "orv_package_digest updater/services/digest/DigestCheckpoint.h yes"
    "orv_package_digest updater/services/download/PartialDownload.h no"
    "orv_operation_queue updater/services/download/ProgressSlot.h no"
    "orv_private_files updater/services/files/PrivateFolder.h yes"
    "orv_private_files updater/services/download/PackageFileWriter.h no"
    "orv_download updater/services/download/OrvVersionUpdateOperation.h yes"
    "orv_download updater/services/pipe/ReadPipeOperation.h no"
    "orv_download updater/services/process/PelProcessInfo.h no"
    "orv_process_info updater/services/process/PelProcessInfo.h yes"
    "orv_process_info updater/services/files/FileLock.h no"
    "orv_update_pipe updater/services/pipe/ReadPipeOperation.h yes"
    "orv_update_pipe updater/services/download/ProgressSlot.h no"
)
for entry in "${cases[@]}"; do
    read -r library header builds <<<"$entry"
    flags_file=$flags_dir/$library.flags
    if [[ ! -s $flags_file ]]; then
        echo "FAIL: no include folders for $library ($flags_file)"
        failures=$((failures + 1))
        continue
    fi
    mapfile -t flags < <(grep -vxF -f "$flags_dir/implicit.flags" "$flags_file")
    printf '#include "%s"\n' "$header" >"$scratch/probe.cpp"
    if output=$("$compiler" -std=c++20 -fPIC -E -o /dev/null "${flags[@]}" "$scratch/probe.cpp" 2>&1); then
        if [[ $builds != yes ]]; then
            echo "FAIL: a target linking only $library can include $header"
            failures=$((failures + 1))
        fi
    elif [[ $builds == yes ]]; then
        echo "FAIL: a target linking $library cannot include $header:"
        echo "$output"
        failures=$((failures + 1))
    elif ! grep -qE "$header'?:? (No such file|file not found)" <<<"$output"; then
        echo "FAIL: including $header beside $library failed for another reason than not finding it:"
        echo "$output"
        failures=$((failures + 1))
    fi
done
echo "$failures failed"
exit $((failures > 0))
