"""Everything the server received and did, in the form the control interface reports."""

import asyncio

SECTIONS = ("connections", "keyExchanges", "requests", "devices", "deletions", "orders",
            "posts", "deviations")


class Records:
    """Lives on the event loop; waiters are woken after every change."""

    def __init__(self):
        self.connections = []
        self.key_exchanges = []
        self.requests = []
        self.devices = []
        self.deletions = []
        self.orders = []
        self.posts = []
        self.deviations = []
        self._changed = asyncio.Condition()

    def counts(self):
        requests = {}
        for request in self.requests:
            requests[request["command"]] = requests.get(request["command"], 0) + 1
        return {
            "connections": len(self.connections),
            "open": sum(1 for c in self.connections if c.is_open()),
            "closed": sum(1 for c in self.connections if not c.is_open()),
            "frames": sum(c.frames for c in self.connections),
            "keyRequests": len(self.key_exchanges),
            "keyExchanges": sum(1 for k in self.key_exchanges if k["secuSID"]),
            "refusals": sum(1 for k in self.key_exchanges if k["refused"]),
            "addRequests": requests.get("NOTIFY_DEVICE_ADD", 0),
            "delRequests": requests.get("NOTIFY_DEVICE_DEL", 0),
            "orderRequests": requests.get("SET_DEVICE_UPDATE", 0),
            "devices": len(self.devices),
            "deletions": len(self.deletions),
            "orders": len(self.orders),
            "posts": len(self.posts),
            "deviations": len(self.deviations),
        }

    def report(self, sections=None):
        wanted = SECTIONS if sections is None else sections
        unknown = sorted(set(wanted) - set(SECTIONS) - {"counts"})
        if unknown:
            raise ValueError("unknown report sections %s" % unknown)
        result = {"counts": self.counts()}
        lists = {"connections": [c.report() for c in self.connections],
                 "keyExchanges": self.key_exchanges, "requests": self.requests,
                 "devices": self.devices, "deletions": self.deletions, "orders": self.orders,
                 "posts": self.posts, "deviations": self.deviations}
        for name in wanted:
            if name != "counts":
                result[name] = lists[name]
        return result

    async def changed(self):
        async with self._changed:
            self._changed.notify_all()

    async def wait(self, until, timeout):
        """True once every named count is at least its value, False after the timeout."""
        names = set(self.counts())
        for name, value in until.items():
            if name not in names:
                raise ValueError("unknown count %r" % name)
            if not isinstance(value, int) or isinstance(value, bool):
                raise ValueError("count %r needs an integer" % name)

        def reached():
            counts = self.counts()
            return all(counts[name] >= value for name, value in until.items())

        async with self._changed:
            try:
                await asyncio.wait_for(self._changed.wait_for(reached), timeout)
            except asyncio.TimeoutError:
                return False
        return True
