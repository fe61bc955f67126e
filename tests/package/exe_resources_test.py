#!/usr/bin/python3
"""Reads a built Trellisk.exe back and checks what Windows shows of it.

    exe_resources_test.py EXE VERSION

Checks the version resource (the strings of Explorer's Properties > Details
and the numeric version), the embedded application manifest and the absence
of a link time stamp. Prints each fault and exits with status 1 when there is
any. Needs Debian's python3-pefile, hence /usr/bin/python3.
"""

import sys
import xml.etree.ElementTree as ElementTree

import pefile

ASM_V1 = "{urn:schemas-microsoft-com:asm.v1}"
ASM_V3 = "{urn:schemas-microsoft-com:asm.v3}"
COMPATIBILITY = "{urn:schemas-microsoft-com:compatibility.v1}"
WINDOWS_SETTINGS_2016 = "{http://schemas.microsoft.com/SMI/2016/WindowsSettings}"
WINDOWS_10_AND_11 = "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"
RT_MANIFEST = pefile.RESOURCE_TYPE["RT_MANIFEST"]
CREATEPROCESS_MANIFEST_RESOURCE_ID = 1


def version_strings(pe):
    """The StringFileInfo values as one dict of text to text."""
    strings = {}
    for info in getattr(pe, "FileInfo", []):
        for entry in info:
            if entry.Key == b"StringFileInfo":
                for table in entry.StringTable:
                    for key, value in table.entries.items():
                        strings[key.decode()] = value.decode()
    return strings


def manifests(pe):
    """Every RT_MANIFEST resource as (id, bytes)."""
    found = []
    if not hasattr(pe, "DIRECTORY_ENTRY_RESOURCE"):
        return found
    for kind in pe.DIRECTORY_ENTRY_RESOURCE.entries:
        if kind.id != RT_MANIFEST:
            continue
        for name in kind.directory.entries:
            for language in name.directory.entries:
                data = language.data.struct
                found.append((name.id, pe.get_data(data.OffsetToData, data.Size)))
    return found


def check_version(pe, version, faults):
    expected = {
        "FileDescription": "Trellisk CSV export converter",
        "FileVersion": version,
        "InternalName": "Trellisk",
        "OriginalFilename": "Trellisk.exe",
        "ProductName": "Trellisk",
        "ProductVersion": version,
    }
    strings = version_strings(pe)
    for key, value in expected.items():
        if strings.get(key) != value:
            faults.append(f"version string {key}: {strings.get(key)!r}, expected {value!r}")

    numbers = [int(part) for part in version.split(".")] + [0]
    ms = numbers[0] << 16 | numbers[1]
    ls = numbers[2] << 16 | numbers[3]
    fixed = pe.VS_FIXEDFILEINFO[0] if getattr(pe, "VS_FIXEDFILEINFO", None) else None
    if fixed is None:
        faults.append("no VS_FIXEDFILEINFO")
        return
    for field in ("FileVersion", "ProductVersion"):
        got = (getattr(fixed, field + "MS"), getattr(fixed, field + "LS"))
        if got != (ms, ls):
            faults.append(f"numeric {field}: {got}, expected {(ms, ls)}")


def check_manifest(pe, faults):
    found = manifests(pe)
    if [id for id, _ in found] != [CREATEPROCESS_MANIFEST_RESOURCE_ID]:
        faults.append(f"manifest resources: ids {[id for id, _ in found]}, expected exactly [1]")
        if not found:
            return
    root = ElementTree.fromstring(found[0][1])

    levels = [
        (e.get("level"), e.get("uiAccess"))
        for e in root.iter(ASM_V3 + "requestedExecutionLevel")
    ]
    if levels != [("asInvoker", "false")]:
        faults.append(f"requestedExecutionLevel: {levels}, expected asInvoker without uiAccess")

    systems = [e.get("Id") for e in root.iter(COMPATIBILITY + "supportedOS")]
    if WINDOWS_10_AND_11 not in systems:
        faults.append(f"supportedOS: {systems}, lacks Windows 10/11 {WINDOWS_10_AND_11}")

    long_paths = [
        (e.text or "").strip() for e in root.iter(WINDOWS_SETTINGS_2016 + "longPathAware")
    ]
    if long_paths != ["true"]:
        faults.append(f"longPathAware: {long_paths}, expected ['true']")

    if root.tag != ASM_V1 + "assembly" or root.get("manifestVersion") != "1.0":
        faults.append(f"manifest root: {root.tag} {root.attrib}")


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: exe_resources_test.py EXE VERSION")
    path, version = sys.argv[1], sys.argv[2]
    pe = pefile.PE(path)
    faults = []
    check_version(pe, version, faults)
    check_manifest(pe, faults)
    # A link time would make two builds of one commit differ.
    if pe.FILE_HEADER.TimeDateStamp != 0:
        faults.append(f"PE time stamp {pe.FILE_HEADER.TimeDateStamp}, expected 0")
    for fault in faults:
        print(f"{path}: {fault}")
    if faults:
        sys.exit(1)
    print(f"{path}: version {version}, manifest and time stamp as expected")


if __name__ == "__main__":
    main()
