// SPDX-License-Identifier: MIT
// Validators and byte ranges of file downloads, as the real storage server answers them: an ETag
// and Last-Modified on every file, "Range: bytes=N-" or "bytes=N-M" honoured when If-Range (if
// sent) still names the file as it is.

/** The strong ETag and the Last-Modified date of a file's current state. */
export function validatorsOf(stats) {
  const mtime = Math.trunc(stats.mtimeMs);
  return {
    etag: `"${stats.size.toString(16)}-${mtime.toString(16)}"`,
    lastModified: new Date(mtime).toUTCString(),
  };
}

/** One "bytes=first-[last]" range within `size`, or 'invalid' (ignored) or 'unsatisfiable'. */
export function parseRange(header, size) {
  const match = /^\s*bytes\s*=\s*(\d+)\s*-\s*(\d*)\s*$/i.exec(header);
  if (match === null) return 'invalid';
  const first = Number(match[1]);
  const last = match[2] === '' ? size - 1 : Math.min(Number(match[2]), size - 1);
  if (!Number.isSafeInteger(first) || (match[2] !== '' && Number(match[2]) < first))
    return 'invalid';
  if (first >= size) return 'unsatisfiable';
  return { first, last };
}

/**
 * How to answer a download: { status: 200 } for the whole file, { status: 206, first, last } for
 * a part, { status: 416 } when the range lies beyond the file. A Range whose If-Range does not
 * match (an ETag compared strongly, a date exactly) gets the whole file, as HTTP wants.
 */
export function rangeAnswer(headers, size, validators) {
  const range = headers.range;
  if (range === undefined) return { status: 200 };
  const ifRange = headers['if-range'];
  if (ifRange !== undefined) {
    const still =
      ifRange.startsWith('"') || ifRange.startsWith('W/')
        ? !ifRange.startsWith('W/') && ifRange === validators.etag
        : ifRange === validators.lastModified;
    if (!still) return { status: 200 };
  }
  const parsed = parseRange(range, size);
  if (parsed === 'invalid') return { status: 200 };
  if (parsed === 'unsatisfiable') return { status: 416 };
  return { status: 206, ...parsed };
}

/** Headers of the answer besides the type: length, validators and, for a part, its place. */
export function rangeHeaders(answer, size, validators) {
  const headers = {
    ETag: validators.etag,
    'Last-Modified': validators.lastModified,
    'Accept-Ranges': 'bytes',
  };
  if (answer.status === 206) {
    headers['Content-Range'] = `bytes ${answer.first}-${answer.last}/${size}`;
    headers['Content-Length'] = String(answer.last - answer.first + 1);
  } else if (answer.status === 416) {
    headers['Content-Range'] = `bytes */${size}`;
    headers['Content-Length'] = '0';
  } else {
    headers['Content-Length'] = String(size);
  }
  return headers;
}
