"""netrel: exact all-terminal reliability of networks and the design of reliable topologies.

    >>> import netrel, networkx as nx
    >>> r = netrel.reliability(nx.petersen_graph(), p=0.5)
    >>> r.reliability, r.unreliability, r.method

reliability() takes a networkx graph, a list of edges (u, v) or (u, v, p), or the path of a
network file; evolve() runs the genetic design of a topology, and design() searches for the most
reliable one with a bound on how far it can be from the best. They run in the engine with the
interpreter free: Ctrl-C stops them within a second (KeyboardInterrupt), timeout= ends them
with TimeoutError, memory= bounds one evaluation (MemoryError beyond it). A value the engine
refuses is a ValueError, and a file it cannot read an OSError, with the command line's message.
"""

import numbers
import os

from . import _core
from ._core import Reliability

__all__ = ["reliability", "evolve", "design", "Reliability", "EvolveResult", "Individual"]


def _number_text(value, name):
    """A number as the text the engine reads, which keeps every digit Python prints."""
    if value is None or isinstance(value, str):
        return value
    if isinstance(value, numbers.Real) and not isinstance(value, bool):
        return repr(float(value))
    raise TypeError(f"{name}: {value!r} is not a number")


def _is_networkx(graph):
    return hasattr(graph, "is_multigraph") and hasattr(graph, "edges") and hasattr(graph, "nodes")


def _from_networkx(graph, attribute):
    """Nodes, links (indices from 0 and the attribute's value) and the links' attribute names."""
    index = {}
    names = []
    for node in graph.nodes:
        index[node] = len(names)
        names.append(str(node))
    links = []
    attributes = set()
    for u, v, data in graph.edges(data=True):
        attributes.update(str(key) for key in data)
        value = data.get(attribute) if attribute else None
        links.append((index[u], index[v], _number_text(value, f"link {u!r} - {v!r}")))
    return names, links, sorted(attributes), graph.is_directed()


def _from_edges(edges):
    """Nodes in the order the edges name them, and links with their reliability, if given."""
    index = {}
    names = []
    links = []
    own = False
    for number, edge in enumerate(edges, 1):
        try:
            items = tuple(edge)
        except TypeError:
            raise ValueError(f"edge {number}: {edge!r} is not (u, v) or (u, v, p)") from None
        if len(items) not in (2, 3):
            raise ValueError(f"edge {number}: {edge!r} is not (u, v) or (u, v, p)")
        ends = []
        for node in items[:2]:
            if node not in index:
                index[node] = len(names)
                names.append(str(node))
            ends.append(index[node])
        value = None
        if len(items) == 3:
            own = True
            value = _number_text(items[2], f"edge {number}")
        links.append((ends[0], ends[1], value))
    return names, links, own


def reliability(G, p=None, q=None, p_attr=None, q_attr=None, method="auto", required=0.0,
                timeout=None, memory=None, format=""):
    """The all-terminal reliability of a network whose links fail independently.

    G: a networkx graph (nodes any hashable; parallel links of a multigraph merge into one that
    fails with q1 q2; self-loops are left out), a list of edges (u, v) or (u, v, p), or the path
    of a network file (graph, GML, GraphML, edge list, Pajek; format= names one).
    p, q: the reliability or failure probability of every link that gives none (0.5 without
    either); given together, q is taken as it is (q = 1e-12 keeps the digits of 1 - R).
    p_attr, q_attr: the edge attribute holding each link's reliability or failure probability.
    method: "auto", "factoring", "frontier" or "subsets". required: the value R must reach
    (reached tells whether it did; below it, R shows as 0). timeout: seconds; memory: bytes or
    a size such as "512M".
    Returns a Reliability: reliability, unreliability (1 - R to full precision), log10, method,
    blocks, bridges, largest_block, seconds, reached.
    """
    if p_attr is not None and q_attr is not None:
        raise ValueError("p_attr and q_attr both name where links' values come from: give one")
    attribute = p_attr if p_attr is not None else (q_attr if q_attr is not None else "")
    if not isinstance(attribute, str):
        raise TypeError(f"{'p_attr' if p_attr is not None else 'q_attr'}: {attribute!r} is not "
                        "an attribute name")
    failures = q_attr is not None
    p_text = _number_text(p, "p")
    q_text = _number_text(q, "q")
    required = float(required)
    if isinstance(G, (str, bytes, os.PathLike)):
        return _core.reliability_of_file(os.fsdecode(G), p_text, q_text, attribute, failures,
                                         format, method, required, timeout, memory)
    if _is_networkx(G):
        names, links, attributes, directed = _from_networkx(G, attribute)
        own = False
    else:
        if attribute:
            raise ValueError("p_attr and q_attr name attributes of a networkx graph's edges; "
                             "an edge list gives p as its third item")
        try:
            edges = list(G)
        except TypeError:
            raise TypeError(f"{type(G).__name__} is not a networkx graph, a list of edges or a "
                            "file path") from None
        names, links, own = _from_edges(edges)
        attributes, directed = [], False
    if not names:
        raise ValueError("the network has no node")
    return _core.reliability_of_links("networkx graph" if _is_networkx(G) else "edge list",
                                      names, links, directed, own, attributes, p_text, q_text,
                                      attribute, failures, method, required, timeout, memory)


def _graph(nodes, links):
    """A design as a networkx graph: nodes 1..nodes, links (u, v, p) with p as "reliability"."""
    import networkx as nx
    g = nx.Graph()
    g.add_nodes_from(range(1, nodes + 1))
    for u, v, p in links:
        g.add_edge(u, v, reliability=p)
    return g


class Individual:
    """One design of the final population: its network, reliability and hop diameter."""

    def __init__(self, data):
        self.nodes = data["nodes"]
        self.links = [(u, v) for u, v, _ in data["links"]]
        self.link_reliabilities = [p for _, _, p in data["links"]]
        self.reliability = data["reliability"]
        self.diameter = data["diameter"]

    def graph(self):
        """The network as a networkx graph, nodes 1..n, each edge with its "reliability"."""
        return _graph(self.nodes, [(u, v, p) for (u, v), p in
                                   zip(self.links, self.link_reliabilities)])

    def __repr__(self):
        return (f"Individual(nodes={self.nodes}, links={len(self.links)}, "
                f"reliability={self.reliability!r}, diameter={self.diameter})")


class EvolveResult:
    """What a design run leaves: the final population, the operation log and the tallies."""

    LOG_COLUMNS = ("column", "header", "verdict", "edges", "rel", "time_orig", "time_cumul")

    def __init__(self, data, generations):
        self.population = [Individual(d) for d in data["population"]]
        self.best = data["best"]
        self.log = data["log"]
        self.log_csv = data["log_csv"]
        self.tallies = data["tallies"]
        self.seconds = data["seconds"]
        self.link_budget = data["link_budget"]
        self.notices = data["notices"]
        self.generations = generations

    @property
    def reliabilities(self):
        return [i.reliability for i in self.population]

    @property
    def diameters(self):
        return [i.diameter for i in self.population]

    def graphs(self):
        return [i.graph() for i in self.population]

    def best_graph(self):
        """The most reliable design as a networkx graph, each edge with its "reliability"."""
        return self.population[self.best].graph()

    def __repr__(self):
        best = self.population[self.best]
        return (f"EvolveResult(best reliability={best.reliability!r}, "
                f"population={len(self.population)}, operations={len(self.log)})")


def _setting_text(value):
    if isinstance(value, bool):
        return "on" if value else "off"
    if isinstance(value, float):
        return repr(value)
    return str(value)


def _run_settings(**given):
    """The fields given, as the texts the engine reads."""
    return {k: _setting_text(v) for k, v in given.items() if v is not None}


def _check_callback(callback):
    if callback is not None and not callable(callback):
        raise TypeError(f"callback: {callback!r} is not callable")


def evolve(nodes=20, links=35, population=30, mutation=0.005, cost=0.5, diameter=5,
           tournament=3, iterations=10, seed=None, threads=0, compare=True,
           method="factoring", p=0.5, callback=None, timeout=None, memory=None):
    """The genetic design of a reliable topology, with the window's settings.

    The settings are read and checked by the engine's rules (a ValueError names the field).
    seed=None takes one from the clock; a seed repeats the run. callback(generation, best,
    mean, worst) is called on this thread after each generation (0: the initial population);
    an exception it raises stops the run and comes out of evolve.
    Returns an EvolveResult: population (reliabilities, diameters, graphs()), best_graph(),
    log (rows of EvolveResult.LOG_COLUMNS), tallies, generations (the callback's rows).
    """
    settings = _run_settings(nodes=nodes, links=links, population=population, mutation=mutation,
                             cost=cost, diameter=diameter, tournament=tournament,
                             iterations=iterations, seed=seed, threads=threads, compare=compare,
                             method=method, p=p)
    _check_callback(callback)
    generations = []

    def report(generation, best, mean, worst):
        generations.append((generation, best, mean, worst))
        if callback is not None:
            callback(generation, best, mean, worst)

    data = _core.evolve(settings, report, timeout, memory)
    return EvolveResult(data, generations)


# The design's figures, kept as the graph's attributes.
_DESIGN_ATTRIBUTES = ("reliability", "unreliability", "unreliability_low", "gap", "diameter",
                      "rounds", "evaluations", "seconds", "end", "link_budget", "notices")


def design(nodes=20, links=35, population=30, mutation=0.005, cost=0.5, diameter=5,
           tournament=3, iterations=10, seed=None, threads=0, compare=True, method="auto",
           p=0.5, callback=None, timeout=None, memory=None, time=None, patience=None):
    """The most reliable design within the link budget and the hop-diameter limit.

    Takes evolve()'s settings, read and checked by the same rules (a ValueError names the
    field); the budget E = links + cost % of the pairs they leave free, and every design uses
    all of it. method defaults to "auto". seed=None takes one from the clock; a seed repeats
    the search on any number of threads. time: seconds after which the search ends with the
    best design so far (not an error, unlike timeout); patience: rounds in a row without a
    better design that end it (None: the engine's default). callback(round, unreliability,
    bound) is called on this thread after each progress report, with the best design's 1 - R
    so far and the floor under every design's 1 - R; an exception it raises stops the search
    and comes out of design.
    Returns the best design as a networkx graph, nodes 1..n, each edge with its "reliability";
    graph attributes: reliability, unreliability (1 - R to full precision), unreliability_low
    (a lower bound on 1 - R of every design), gap (unreliability over that bound: 1 is
    the best possible), diameter, rounds, evaluations, seconds, end (why the search ended),
    link_budget, notices.
    """
    settings = _run_settings(nodes=nodes, links=links, population=population, mutation=mutation,
                             cost=cost, diameter=diameter, tournament=tournament,
                             iterations=iterations, seed=seed, threads=threads, compare=compare,
                             method=method, p=p)
    _check_callback(callback)
    data = _core.design(settings, time, patience, callback, timeout, memory)
    g = _graph(data["nodes"], data["links"])
    g.graph.update((key, data[key]) for key in _DESIGN_ATTRIBUTES)
    return g
