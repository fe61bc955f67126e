/* Measures the cost of the syncs, nothing else: loaded into the program with
 * LD_PRELOAD by bench/run, it makes fsync and fdatasync return at once with
 * success, so that a run with it differs from a normal run only by the time
 * the syncs take. The outputs of such a run are not durable; it is never
 * used outside the benchmark. */

int fsync(int fd);
int fdatasync(int fd);

int fsync(int fd) {
  (void)fd;
  return 0;
}

int fdatasync(int fd) {
  (void)fd;
  return 0;
}
