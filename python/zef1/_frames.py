"""Results as pandas DataFrames (pandas is needed only here)."""


def result_frame(result):
    """The temperatures of a result: a row per output time (index "time"),
    a column per node number (columns "node")."""
    try:
        import pandas
    except ImportError as e:
        raise ImportError("Result.to_dataframe() needs pandas (Debian: python3-pandas)") from e
    return pandas.DataFrame(
        result.temperatures.copy(),
        index=pandas.Index(result.times.copy(), name="time"),
        columns=pandas.Index(result.nodes.copy(), name="node"),
    )
