"""nkf's guess for each text of a corpus list, to count beside the project's own readings."""
import subprocess


def add_guesses(listing):
    """Appends nkf's guess (or "none") to each row of listing, a list of [kind, path,
    reference], asking nkf about many files a run."""
    guesses = {}
    paths = [row[1] for row in listing]
    for at in range(0, len(paths), 500):
        r = subprocess.run(["nkf", "--guess"] + paths[at:at + 500], capture_output=True,
                           text=True)
        for line in r.stdout.splitlines():
            name, _, guess = line.rpartition(": ")
            guesses[name] = guess
    for row in listing:
        row.append(guesses.get(row[1], "none"))
