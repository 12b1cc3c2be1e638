"""qln installed as a system tool: cmake --install, the manual page, the bash and zsh completions and
the Debian package, all from the native build that QLN_BIN lives in."""
import gzip
import os
import pathlib
import re
import shutil
import subprocess

import pytest

from conftest import BIN, ROOT, RUNNER, run_qln

BUILD = BIN.parent
pytestmark = pytest.mark.skipif(RUNNER != "native" or not (BUILD / "CMakeCache.txt").exists(),
                                reason="installs a native CMake build")
VERSION = re.search(r"project\(Quillon VERSION ([0-9.]+)", (ROOT / "CMakeLists.txt").read_text()).group(1)


def help_options():
    """Each option of qln --help: its spellings and its help lines, as --help shows them."""
    options, current = [], None
    for line in run_qln("--help").text.split("\n"):
        m = re.match(r"  (?:-(\w), |    )(--[\w-]+)(?: ([A-Z/]+))?(?:  +(.*))?$", line)
        if m:
            current = {"short": m.group(1), "long": m.group(2), "value": m.group(3), "help": []}
            options.append(current)
            if m.group(4):
                current["help"].append(m.group(4))
        elif current and line.startswith(" " * 22):
            current["help"].append(line.strip())
        else:
            current = None
    return options


def algorithm_ids():
    return [line.split("\t")[0] for line in run_qln("--list").text.splitlines()]


@pytest.fixture(scope="module")
def installed(tmp_path_factory):
    prefix = tmp_path_factory.mktemp("prefix")
    subprocess.run(["cmake", "--install", str(BUILD), "--prefix", str(prefix)], check=True, capture_output=True)
    return prefix


def test_install_puts_each_file_where_its_tool_looks(installed):
    for path in ("bin/qln", "share/man/man1/qln.1", "share/bash-completion/completions/qln",
                 "share/zsh/site-functions/_qln"):
        assert (installed / path).is_file(), path
    r = subprocess.run([installed / "bin/qln", "--version"], capture_output=True)
    assert (r.returncode, r.stdout.splitlines()[0]) == (0, f"qln {VERSION}".encode())


def manual_text(page):
    env = dict(os.environ, MANWIDTH="100", LC_ALL="C.UTF-8", MANROFFOPT="-c")
    r = subprocess.run(["man", "-l", str(page)], capture_output=True, env=env)
    assert r.returncode == 0, r.stderr
    # man marks bold and italics by overstriking when it writes to a pipe.
    return re.sub(r".\x08", "", r.stdout.decode())


def test_manual_page_has_the_sections_and_every_option(installed):
    text = manual_text(installed / "share/man/man1/qln.1")
    for section in ("NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "CHECKSUM LISTS", "EXIT STATUS", "ENVIRONMENT",
                    "FILES", "EXAMPLES", "SEE ALSO"):
        assert re.search(rf"^{section}$", text, re.M), section
    assert re.search(r"^       qln - ", text, re.M)  # the line whatis and apropos read
    for word in ("QLN_CPU", "COLUMNS", "Quillon.ini", "sha256sum -c", "UNLISTED: "):
        assert word in text, word
    # The options come from the table that --help comes from: each one, with every help line.
    options = text[text.index("\nOPTIONS\n"):text.index("\nCHECKSUM LISTS\n")]
    flat = " ".join(options.split())
    for option in help_options():
        names = (f"-{option['short']}, " if option["short"] else "") + option["long"]
        if option["value"]:
            names += " " + option["value"]
        assert re.search(rf"^       {re.escape(names)}(, /\?)?$", options, re.M), names
        for line in option["help"]:
            assert " ".join(line.split()) in flat, line


def test_manual_page_lints_clean():
    page = BUILD / "docs/qln.1"
    # Laid out for a terminal, as man shows it: one long page, where a table never meets a page
    # break (on paper pages groff only warns where a table's cell falls across one).
    r = subprocess.run(["groff", "-ww", "-z", "-t", "-man", "-Tutf8", str(page)], capture_output=True)
    assert (r.returncode, r.stderr) == (0, b""), r.stderr.decode()
    if shutil.which("mandoc"):
        r = subprocess.run(["mandoc", "-Tlint", "-Wwarning", str(page)], capture_output=True)
        assert r.returncode == 0, r.stdout.decode() + r.stderr.decode()


@pytest.fixture
def completion_folder(tmp_path):
    (tmp_path / "afile.txt").write_bytes(b"")
    (tmp_path / "adir").mkdir()
    (tmp_path / "bfile").write_bytes(b"")
    return tmp_path


def bash_complete(script, words, cwd, with_bash_completion=False):
    """The replies of the bash completion for the command line `words`, its last word being completed."""
    setup = ""
    if with_bash_completion:
        setup = "source /usr/share/bash-completion/bash_completion; "
    program = (setup + f"source {script}; COMP_WORDS=({' '.join(map(shlex_quote, words))}); "
               f"COMP_CWORD={len(words) - 1}; _qln; printf '%s\\n' \"${{COMPREPLY[@]}}\"")
    r = subprocess.run(["bash", "--norc", "--noprofile", "-c", program], capture_output=True, cwd=cwd)
    assert r.returncode == 0, r.stderr
    return sorted(line for line in r.stdout.decode().split("\n") if line)


def shlex_quote(word):
    return "'" + word.replace("'", "'\\''") + "'"


BASH_CASES = [
    (["qln", "--che"], ["--check"]),
    (["qln", "--u"], ["--unlisted", "--update", "--upper"]),
    (["qln", "-f", ""], ["csv", "json", "jsonl", "sum", "text"]),
    (["qln", "--format", "=", "j"], ["json", "jsonl"]),
    (["qln", "--format", "=", "t"], ["text"]),
    (["qln", "-a", "sha2-51"], ["sha2-512", "sha2-512-224", "sha2-512-256"]),
    (["qln", "-a", "md5,sha3-2"], ["md5,sha3-224", "md5,sha3-256"]),
    (["qln", "--algo", "=", "blake2b"], ["blake2b", "blake2b-512", "blake2b512"]),
    (["qln", "-a", "sha25"], ["sha256"]),
    (["qln", "--unlisted", "a"], ["adir"]),
    (["qln", "--hmac-file", "a"], ["adir", "afile.txt"]),
    (["qln", "-c", ""], []),
    (["qln", "--hmac", ""], []),
    (["qln", "-a", "md5", "a"], ["adir", "afile.txt"]),
    (["qln", "--", "--ch"], []),
    (["qln", "--", "b"], ["bfile"]),
]


@pytest.mark.parametrize("with_bash_completion", [False, True])
@pytest.mark.parametrize("words, replies", BASH_CASES)
def test_bash_completion(installed, completion_folder, words, replies, with_bash_completion):
    if with_bash_completion and not pathlib.Path("/usr/share/bash-completion/bash_completion").exists():
        pytest.skip("bash-completion is not installed")
    script = installed / "share/bash-completion/completions/qln"
    assert bash_complete(script, words, completion_folder, with_bash_completion) == replies


def test_bash_completion_knows_every_option_and_algorithm(installed, completion_folder):
    script = installed / "share/bash-completion/completions/qln"
    spellings = sorted([o["long"] for o in help_options()] + [f"-{o['short']}" for o in help_options() if o["short"]])
    assert bash_complete(script, ["qln", "-"], completion_folder) == spellings
    offered = bash_complete(script, ["qln", "-a", ""], completion_folder)
    assert set(algorithm_ids()) <= set(offered)
    # The familiar names too, each one a name -a takes.
    for familiar in ("all", "sha256", "sha-512/256", "blake2s", "ripemd160", "tiger", "xxh128"):
        assert familiar in offered
    for name in offered:
        assert run_qln("-q", "-a", name, "/dev/null").status == 0, name


def zsh_complete(fpath, line, cwd):
    """The command line after one Tab in an interactive zsh that loaded the completion from `fpath`."""
    script = r'''
zmodload zsh/zpty
zpty z zsh -f -i
zpty -w z "PS1=''; PROMPT_EOL_MARK=''; fpath=($1 \$fpath); autoload -Uz compinit; compinit -u -D"
zpty -w -n z "$2"$'\t'
sleep 0.5
zpty -w -n z $'\C-a''print -r -- "<<<" '$'\C-e'' ">>>"'$'\n'
zpty -r -m z out '*>>>*>>>*'
print -r -- "${${out##*<<< }%% >>>*}"
zpty -d z
'''
    r = subprocess.run(["zsh", "-f", "-c", script, "zsh", str(fpath), line], capture_output=True, cwd=cwd,
                       timeout=60, env=dict(os.environ, TERM="dumb", HOME=str(cwd)))
    assert r.returncode == 0, r.stderr
    return r.stdout.decode().strip().split("\n")[-1]


@pytest.mark.skipif(shutil.which("zsh") is None, reason="zsh is not installed")
@pytest.mark.parametrize("typed, completed", [
    ("qln --che", "qln --check"),
    ("qln --hmac-f", "qln --hmac-file"),
    ("qln -f cs", "qln -f csv"),
    ("qln --format=js", "qln --format=json"),
    ("qln -a blake", "qln -a blake"),  # several names begin so: nothing is chosen
    ("qln -a whirl", "qln -a whirlpool"),
    ("qln -a md5,whirl", "qln -a md5,whirlpool"),
    ("qln --unlisted a", "qln --unlisted adir"),  # the folder, not afile.txt
    ("qln afi", "qln afile.txt"),
])
def test_zsh_completion(installed, completion_folder, typed, completed):
    got = zsh_complete(installed / "share/zsh/site-functions", typed, completion_folder)
    assert got.rstrip("/ ") == completed, got


def build_type():
    m = re.search(r"^CMAKE_BUILD_TYPE:\w+=(\w*)$", (BUILD / "CMakeCache.txt").read_text(), re.M)
    return m.group(1) if m else ""


@pytest.fixture(scope="module")
def package():
    if build_type() != "Release":
        pytest.skip("the package is made from the release build")
    r = subprocess.run(["cmake", "--build", str(BUILD), "--target", "package"], capture_output=True)
    assert r.returncode == 0, r.stdout.decode()[-3000:] + r.stderr.decode()[-3000:]
    deb = BUILD / f"qln_{VERSION}_amd64.deb"
    assert deb.is_file()
    return deb


def test_debian_package_fields(package):
    fields = subprocess.run(["dpkg-deb", "-f", str(package)], capture_output=True, check=True).stdout.decode()
    assert re.search(r"^Package: qln$", fields, re.M)
    assert re.search(rf"^Version: {re.escape(VERSION)}$", fields, re.M)
    assert re.search(r"^Architecture: amd64$", fields, re.M)
    assert re.search(r"^Maintainer: .+ <.+@.+>$", fields, re.M)
    assert re.search(r"^Description: .+\n .+", fields, re.M)
    # dpkg-shlibdeps named the libraries the binary links, with the versions it needs.
    depends = re.search(r"^Depends: (.*)$", fields, re.M).group(1)
    assert re.search(r"\blibc6 \(>= [0-9.]+\)", depends), depends


def test_debian_package_installs_into_a_root_and_runs(package, tmp_path):
    files = subprocess.run(["dpkg-deb", "-c", str(package)], capture_output=True, check=True).stdout.decode()
    for path in ("./usr/bin/qln", "./usr/share/man/man1/qln.1.gz", "./usr/share/bash-completion/completions/qln",
                 "./usr/share/zsh/site-functions/_qln", "./usr/share/doc/qln/copyright",
                 "./usr/share/doc/qln/changelog.gz"):
        assert re.search(rf" {re.escape(path)}$", files, re.M), path
    subprocess.run(["dpkg-deb", "-x", str(package), str(tmp_path)], check=True)
    r = subprocess.run([tmp_path / "usr/bin/qln", "--version"], capture_output=True)
    assert (r.returncode, r.stdout.splitlines()[0]) == (0, f"qln {VERSION}".encode())
    page = tmp_path / "usr/share/man/man1/qln.1.gz"
    assert gzip.decompress(page.read_bytes()) == (BUILD / "docs/qln.1").read_bytes()
    assert "CHECKSUM LISTS" in manual_text(page)


@pytest.mark.skipif(shutil.which("lintian") is None, reason="lintian is not installed")
def test_debian_package_has_no_lintian_errors(package):
    r = subprocess.run(["lintian", "--allow-root", str(package)], capture_output=True)
    errors = [line for line in r.stdout.decode().split("\n") if line.startswith("E:")]
    assert errors == [] and r.returncode == 0, r.stdout.decode() + r.stderr.decode()
