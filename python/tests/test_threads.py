"""Deciding in threads: the same results as one thread, in the order given."""

from concurrent.futures import ThreadPoolExecutor

import lattice_horn
from test_decide import LANGUAGE, SENTENCES


def sentences(examples):
    found = [lattice_horn.read(path)[0] for path in examples]
    found += [{"premises": p, "conclusion": c} for p, c, _ in SENTENCES]
    found += [sentence for sentence, *_ in LANGUAGE]
    return found


def decide_one(sentence):
    if isinstance(sentence, dict):
        return lattice_horn.decide(**sentence)
    return lattice_horn.decide(sentence)


def test_eight_threads_at_once_give_what_one_thread_gives(examples):
    work = sentences(examples) * 8
    alone = [decide_one(s).to_json() for s in work]
    with ThreadPoolExecutor(max_workers=8) as pool:
        together = list(pool.map(lambda s: decide_one(s).to_json(), work))
    assert together == alone
    many = lattice_horn.decide_many(work, jobs=8)
    assert [r.to_json() for r in many] == alone


def test_decide_many_keeps_the_order_and_places_errors():
    bad = {"premises": ["a<"], "conclusion": "a<b"}
    work = [{"premises": [], "conclusion": "a*b<a"}, bad, {"premises": [], "conclusion": "a<b"}]
    work = work * 300
    results = lattice_horn.decide_many(work, jobs=5, evidence=False, errors="return")
    assert len(results) == len(work)
    for k, result in enumerate(results):
        if k % 3 == 1:
            assert isinstance(result, lattice_horn.SentenceError)
            assert result.message.startswith("premise 1, column 3:")
        else:
            assert result.holds is (k % 3 == 0)
            assert result.evidence is None
    try:
        lattice_horn.decide_many(work, jobs=3)
    except lattice_horn.SentenceError as error:
        assert error.message.startswith("premise 1, column 3:")
    else:
        raise AssertionError("decide_many raised no error")
    assert lattice_horn.decide_many([]) == []
    assert lattice_horn.decide_many(iter(work[:3]), jobs=64, errors="return")[0].holds


def test_decide_many_with_sentences_that_cannot_be_prepared():
    good = {"premises": [], "conclusion": "a*b<a"}
    results = lattice_horn.decide_many([good, "no name line", good] * 50, jobs=4, errors="return")
    assert [isinstance(r, lattice_horn.SentenceError) for r in results[:3]] == [False, True, False]
    assert all(r.holds for k, r in enumerate(results) if k % 3 != 1)
    # A sentence of the wrong type stops the whole call, the threads included, at once.
    try:
        lattice_horn.decide_many([good] * 1000 + [42] + [good] * 1000, jobs=8)
    except TypeError:
        pass
    else:
        raise AssertionError("decide_many took 42 for a sentence")
    assert lattice_horn.decide_many([good], jobs=8)[0].holds
    # A text that UTF-8 cannot hold as it stands still reaches the reader, which refuses it.
    odd = lattice_horn.decide_many(["x \ud800 <= y", "x\udcff <= y", "x <= y"], errors="return")
    assert [type(r).__name__ for r in odd] == ["SentenceError", "SentenceError", "Result"]
    assert odd[0].column == 3 and odd[1].column == 2
